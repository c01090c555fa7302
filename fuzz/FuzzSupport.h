#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// What every fuzz target shares: one application object, and files the readers
// that only take a path are handed the input through.
namespace FuzzSupport
{
// Creates the QCoreApplication once (the readers use the application's folder).
void setUp();
// The input as bytes.
QByteArray bytes(const uint8_t *data, size_t size);
// A folder of this process's own, made once, under the temp folder.
QString scratchFolder();
// Writes the input whole to name inside scratchFolder() and returns the path.
QString writeScratch(const QString &name, const QByteArray &contents);
// Writes the input whole to an absolute path, making its folder.
bool writeFile(const QString &path, const QByteArray &contents);
} // namespace FuzzSupport
