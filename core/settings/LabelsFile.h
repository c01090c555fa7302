#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QXmlStreamReader;

// Company names and web addresses of the labels file, record by record:
// CompanyName, CompanyNameCn, CompanyWebcn, CompanyWeben in document order.
extern QList<QStringList> CompanyInfo;
// The company name in traditional characters, one per CompanyInfo record (empty when the
// record's element has no "CompanyNameTw"). Kept beside the records, not in them, so that
// the four items keep their places.
extern QStringList CompanyNameTraditional;

// Reads Language/Net.xml. Of its content only the "English" element's company
// records are kept; the page labels are walked over and dropped.
class LabelsFile
{
public:
    // A file past MaxFileBytes, or one that is not a regular file, gives no labels.
    static void Read(const QString &path);
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

private:
    explicit LabelsFile(QXmlStreamReader &reader)
        : m_reader(reader)
    {
    }
    void ReadLabelsProfile();
    void ReadChildTexts(const QStringList &children, bool companyRecords);
    void SkipUnknownElement();
    // Runs atChildStart at the start of every child element; it must move past the child.
    void forEachChildElement(const std::function<void()> &atChildStart);

    QXmlStreamReader &m_reader;
};
