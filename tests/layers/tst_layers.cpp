// The source folders in the order a file may include: each folder takes from itself
// and from the folders before it, never from one after it, and no class reaches back
// to a class that reaches it (a .cpp of one including the other's header counts).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

namespace
{
// Lowest first. A new folder goes where its includes put it.
const QStringList Layers = {
    QStringLiteral("io"),
    QStringLiteral("hidusb"),
    QStringLiteral("core/platform"),
    QStringLiteral("core/hub"),
    QStringLiteral("core/settings"),
    QStringLiteral("core/codecs"),
    QStringLiteral("core/macro"),
    QStringLiteral("core/firmware"),
    QStringLiteral("core/devicelink"),
    QStringLiteral("core/app"),
    QStringLiteral("widgets/platform"),
    QStringLiteral("widgets/common"),
    QStringLiteral("widgets/dialogs"),
    QStringLiteral("widgets/keys"),
    QStringLiteral("widgets/macro"),
    QStringLiteral("widgets/sensor"),
    QStringLiteral("widgets/prototypes"),
    QStringLiteral("widgets/lighting"),
    QStringLiteral("widgets/firmware"),
    QStringLiteral("widgets/shell"),
    QStringLiteral("widgets/app"),
    QStringLiteral("app"),
};
// Below these roots every source file must sit in one of the layers.
const QStringList Roots = { QStringLiteral("io"), QStringLiteral("hidusb"), QStringLiteral("core"),
    QStringLiteral("widgets"), QStringLiteral("app") };

// One entry per source file, kept in Tree under the file's path relative to the source root. The
// folder is compared with Layers letter for letter, so it carries no trailing slash.
struct Source {
    QString folder;
    QStringList includes; // resolved, relative to the source root
};

// "core/hub/Globals.h" gives "core/hub". A path without a slash would come back whole, but each
// path here starts with one of the Roots.
QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

// "core/hub/PostMsg.h" and "core/hub/PostMsg.cpp" both give "core/hub/PostMsg". The folder stays
// in the stem, so files of the same name in two folders remain two classes.
QString stemOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('.')));
}

// Reads the tree in two passes: first the paths of all sources, then their includes. An include
// counts only if it names a collected path, so the second pass needs the first one complete.
class Tree
{
public:
    Tree()
    {
        const QDir root(QStringLiteral(VARNDEL_SOURCE_DIR));
        for (const QString &top : Roots) {
            QDirIterator it(root.filePath(top), { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = root.relativeFilePath(it.next());
                sources.insert(path, { folderOf(path), {} });
            }
        }
        // Only quoted includes are taken; angle brackets name system and Qt headers.
        // MultilineOption lets ^ match at each line start instead of only at the start of the
        // text.
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
            QRegularExpression::MultilineOption);
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            QFile file(root.filePath(it.key()));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto match = include.globalMatch(text);
            while (match.hasNext()) {
                const QString name = match.next().captured(1);
                // cleanPath folds the dots: "../hub/Globals.h" named in core/app becomes
                // "core/hub/Globals.h", the form the keys have.
                const QString sameFolder = QDir::cleanPath(it->folder + QLatin1Char('/') + name);
                // The path from the source root is tried before the one beside the file. A name
                // that fits neither, such as a generated moc file, is dropped and adds no edge.
                if (sources.contains(name))
                    it->includes.append(name);
                else if (sources.contains(sameFolder))
                    it->includes.append(sameFolder);
            }
        }
    }

    QHash<QString, Source> sources;
};
} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    void everySourceSitsInALayer()
    {
        Tree tree;
        // With a wrong source directory the tree would be empty and the layer checks would pass
        // with nothing to look at.
        QVERIFY2(tree.sources.size() > 100, "the source tree was not found");
        QStringList outside;
        for (auto it = tree.sources.cbegin(); it != tree.sources.cend(); ++it)
            if (!Layers.contains(it->folder))
                outside.append(it.key());
        // QHash has no fixed order; sorting keeps the failure message the same from run to run.
        outside.sort();
        QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("in no layer: ") + outside.join(QStringLiteral(", "))));
    }

    void noIncludeRunsUp()
    {
        Tree tree;
        QStringList upward;
        // A higher index is a higher layer: a file in io (0) including one in core/hub (3) is
        // reported, the reverse is not. A target in no layer has index -1 and never counts as
        // upward here; everySourceSitsInALayer reports that file.
        for (auto it = tree.sources.cbegin(); it != tree.sources.cend(); ++it)
            for (const QString &target : it->includes)
                if (Layers.indexOf(tree.sources.value(target).folder) > Layers.indexOf(it->folder))
                    upward.append(it.key() + QStringLiteral(" -> ") + target);
        upward.sort();
        QVERIFY2(upward.isEmpty(), qPrintable(QStringLiteral("upward: ") + upward.join(QStringLiteral(", "))));
    }

    void noClassReachesBackToItself()
    {
        Tree tree;
        // A class is its .h and its .cpp together.
        QHash<QString, QSet<QString>> edges;
        // The includes of a header and its .cpp merge under one stem, and a .cpp including its own
        // header is left out, or each class would loop to itself.
        for (auto it = tree.sources.cbegin(); it != tree.sources.cend(); ++it)
            for (const QString &target : it->includes)
                if (stemOf(target) != stemOf(it.key()))
                    edges[stemOf(it.key())].insert(stemOf(target));

        // Depth first; a grey node met again closes a loop.
        enum Colour { White, Grey, Black };
        // A node not yet in the hash reads as White, because value() returns a default-built
        // Colour, which is 0.
        QHash<QString, Colour> colour;
        QStringList path, loops;
        // A std::function, since the lambda has to call itself by name through the captured
        // reference.
        std::function<void(const QString &)> visit = [&](const QString &node) {
            colour[node] = Grey;
            path.append(node);
            for (const QString &next : edges.value(node)) {
                // The loop is the part of the path from the node met again: with A, B, C on the
                // path and B next, the text is "B -> C -> B".
                if (colour.value(next) == Grey)
                    loops.append(path.mid(path.indexOf(next)).join(QStringLiteral(" -> ")) + QStringLiteral(" -> ")
                        + next);
                else if (colour.value(next) == White)
                    visit(next);
            }
            // Only after all its targets are done does a node leave the path and turn Black. Black
            // nodes are not entered again, so shared targets cost one visit and are not mistaken
            // for loops.
            path.removeLast();
            colour[node] = Black;
        };
        // Only classes with outgoing edges are starting points; one without any cannot be part of
        // a loop.
        QStringList nodes = edges.keys();
        nodes.sort();
        for (const QString &node : nodes)
            if (colour.value(node) == White)
                visit(node);
        QVERIFY2(loops.isEmpty(), qPrintable(QStringLiteral("loops: ") + loops.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
