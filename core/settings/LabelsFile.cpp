/*
 * Walks a labels document with a stream reader and appends its company records to two global
 * lists. Read loads the bytes, ReadLabelsProfile picks a handler for each section, and
 * ReadChildTexts gathers the texts. The handlers share one reader and one rule: each is entered on
 * an element's start tag and, unless an error stops it, leaves on the token after the end tag.
 */
#include "core/settings/LabelsFile.h"

#include "core/settings/TextMarkup.h"
#include "io/BoundedFile.h"

#include <QFile>
#include <QXmlStreamReader>

// Grows in step with CompanyNameTraditional, so equal indexes belong together. Reading does not
// clear either list: a second file adds to them.
QList<QStringList> CompanyInfo;
QStringList CompanyNameTraditional;

namespace
{
QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *n : list)
        result << QLatin1String(n);
    return result;
}
} // namespace

void LabelsFile::Read(const QString &path)
{
    const BoundedFile::Result file = BoundedFile::read(path, MaxFileBytes);
    if (!file.ok())
        return;
    QXmlStreamReader reader(file.bytes);
    LabelsFile labels(reader);
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Profile"))
            labels.ReadLabelsProfile();
        else
            reader.raiseError(QStringLiteral("Not a labels file"));
    }
}

void LabelsFile::ReadLabelsProfile()
{
    static const QStringList inportFail = names({ "label", "label_1" });
    static const QStringList newVer = names({ "label", "NoApear" });
    static const QStringList lessThree = names({ "label" });
    static const QStringList screenInfo = names({ "label", "label_2", "label_3", "Input", "Output", "Light",
        "LightMod", "LightMod1", "LightMod2", "LightMod3", "LightMod4", "LightMod5", "LightMod6", "Bri",
        "Speed", "ColorPre", "LightColor", "SetColor", "R", "G", "B" });
    static const QStringList english
        = names({ "CompanyName", "CompanyNameCn", "CompanyWebcn", "CompanyWeben" });

    forEachChildElement([&]() {
        const auto name = m_reader.name();
        if (name == QLatin1String("English"))
            ReadChildTexts(english, true);
        else if (name == QLatin1String("InportFail"))
            ReadChildTexts(inportFail, false);
        else if (name == QLatin1String("NewVer"))
            ReadChildTexts(newVer, false);
        else if (name == QLatin1String("LessThree"))
            ReadChildTexts(lessThree, false);
        else if (name == QLatin1String("ScreenInfo"))
            ReadChildTexts(screenInfo, false);
        else
            SkipUnknownElement();
    });
}

void LabelsFile::ReadChildTexts(const QStringList &children, bool companyRecords)
{
    QStringList record;
    QString traditional;
    forEachChildElement([&]() {
        // Copied, because name() is a view into the reader's data and the name is compared again
        // after readElementText has moved the reader.
        const QString name = m_reader.name().toString();
        if (companyRecords && name == QLatin1String("CompanyNameTw")) {
            traditional = m_reader.readElementText();
            if (!m_reader.hasError())
                m_reader.readNext();
            return;
        }
        if (!children.contains(name)) {
            SkipUnknownElement();
            return;
        }
        // A child holding a further element is an error that ends the reading.
        record.append(TextMarkup::limit(m_reader.readElementText()));
        if (m_reader.hasError())
            return;
        // This element closes the record, so a "CompanyNameTw" must come before it to be kept.
        // Texts are stored by document order, not by name.
        if (companyRecords && name == QLatin1String("CompanyWeben")) {
            CompanyInfo.append(record);
            CompanyNameTraditional.append(traditional);
        }
        m_reader.readNext();
    });
}

void LabelsFile::SkipUnknownElement()
{
    // Counted, not recursive: a file nested a hundred thousand levels deep must not
    // exhaust the stack. Current token: the start of the element; ends past its end.
    qint64 depth = 1;
    m_reader.readNext();
    while (!m_reader.atEnd()) {
        // Both are noted before the step, which changes the current token. For <a><b/></a> depth
        // goes 1, 2, 1, 0, and the reader already stands past </a> on return.
        const bool end = m_reader.isEndElement();
        const bool start = m_reader.isStartElement();
        m_reader.readNext();
        if (end && --depth == 0)
            return;
        if (start)
            ++depth;
    }
}

void LabelsFile::forEachChildElement(const std::function<void()> &atChildStart)
{
    // Current token: the start of the element; ends past its end element.
    m_reader.readNext();
    while (!m_reader.atEnd()) {
        if (m_reader.isEndElement()) {
            m_reader.readNext();
            return;
        }
        // No step follows the callback, which has moved past the child itself; another would lose
        // the second element of <a/><b/>.
        if (m_reader.isStartElement())
            atChildStart();
        else
            m_reader.readNext();
    }
}
