#pragma once

// Marks a page as filling itself from a settings image for as long as the object
// lives, and decides once for every page whether the fill counts as a refresh.
//
// While a page fills, its "loading" flag is set: its own change handlers write
// nothing and the settings writers raise no offline notice. Only a fill from a
// device read makes the page count as refreshed (the flag the settings wait dialog
// polls): that flag is cleared when such a fill starts and set when it ends. A fill
// from an import, the cache or the wait dialog's copy leaves it alone, except on a
// page whose fills replace what the device sent with an older copy
// (`StaleCopy`): that page no longer counts as refreshed until the next device read.
//
// The flags are the process-wide page flags; only plain assignment and reads are
// used, so they may be bools or atomics.
enum class PageFillSource {
    DeviceRead,
    OtherCopy,
    StaleCopy,
};

template <typename LoadingFlag, typename RefreshedFlag> class PageFill
{
public:
    PageFill(LoadingFlag &loading, RefreshedFlag &refreshed, PageFillSource source)
        : m_loading(loading)
        , m_refreshed(refreshed)
        , m_source(source)
    {
        if (m_source != PageFillSource::OtherCopy)
            m_refreshed = false;
        m_loading = true;
    }

    ~PageFill()
    {
        // Refreshed before loading ends: a reader that sees the page idle also sees it filled.
        if (m_source == PageFillSource::DeviceRead)
            m_refreshed = true;
        m_loading = false;
    }

    PageFill(const PageFill &) = delete;
    PageFill &operator=(const PageFill &) = delete;

private:
    LoadingFlag &m_loading;
    RefreshedFlag &m_refreshed;
    const PageFillSource m_source;
};
