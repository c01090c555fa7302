#pragma once

// The codes the device keeps for the report rate and for the times counted in units
// of 10 seconds, in the order the panels list them. The simulated device keeps its
// own, so a wrong code here shows in the tests.
namespace SettingCodes
{
struct ReportRate {
    int hz;
    int code;
};
// One bit each, falling as the rate rises up to 1000 Hz, then rising for the fast rates.
constexpr ReportRate ReportRates[] = {
    { 125, 0x08 },
    { 250, 0x04 },
    { 500, 0x02 },
    { 1000, 0x01 },
    { 2000, 0x10 },
    { 4000, 0x20 },
    { 8000, 0x40 },
};
constexpr int ReportRateCount = int(sizeof ReportRates / sizeof ReportRates[0]);
constexpr int ReportRate1000Hz = 3;
// From this index on the rate is a fast one, which forces the sensor mode.
constexpr int FirstFastRate = 4;
// The fast rates (2000, 4000 and 8000 Hz) a receiver offers, by its capability level.
constexpr int CapabilityLevels = 4;
constexpr bool FastRatesOffered[CapabilityLevels][3] = {
    { false, false, false },
    { true, true, false },
    { true, false, false },
    { true, true, true },
};

// Every time the image's performance time may hold. The lists of the sleep time and of
// the performance time offer the first eight: 10 s, 30 s, 1, 2, 3, 5, 10 and 15 min.
constexpr int TimeCodes[] = { 1, 3, 6, 12, 18, 30, 60, 90, 210, 240 };
constexpr int AllTimeCount = int(sizeof TimeCodes / sizeof TimeCodes[0]);
constexpr int TimeCount = 8;

// The index of a code in its table (the eight listed times); -1 for a code it lacks.
int reportRateIndex(int code);
// The rate of a report-rate code in Hz; 0 for a code no rate has.
int reportRateHz(int code);
int timeIndex(int code);
} // namespace SettingCodes
