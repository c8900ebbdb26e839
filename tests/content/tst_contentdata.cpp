// Content items: ids, model storage and the scan of an item's files.
#include "ContentData.h"
#include "FileTree.h"
#include "LocalCodePage.h"

#include <QDir>
#include <QFile>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Records whether one watched allocation was given back.
namespace {
// Builds small folder trees in temporary directories, runs scanFiles on them and compares the
// files found, order included, as paths relative to the root. Links, FIFOs and undecodable names
// are added on top of the trees before the scan starts. Other tests follow ids, records stored in
// model items and the ownership of the row item. For the last, the global operator new and delete
// are replaced, so that the freeing of one chosen address can be seen. idsCountFromOne relies on
// running before any other test creates a record.
const void *watchedAllocation = nullptr;
// Set by operator delete on a match and never cleared there, so a test resets it whenever it picks
// a new address.
bool watchedFreed = false;
} // namespace

// Replaced together with both deletes so that memory passed to free() has come from malloc().
void *operator new(std::size_t size)
{
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one.
    if (void *pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}

void operator delete(void *pointer) noexcept
{
    // The null check matters while nothing is watched: watchedAllocation is null then too, and
    // deleting a null pointer would count as a match.
    if (pointer && pointer == watchedAllocation)
        watchedFreed = true;
    std::free(pointer);
}

// Compilers may call this sized form when they know the size. Passing it on to the unsized one
// lets the watch see both.
void operator delete(void *pointer, std::size_t) noexcept
{
    ::operator delete(pointer);
}

namespace {

// The item's files as paths relative to `root`.
QStringList relativeFiles(const CONTENT_DATA &content, const QString &root)
{
    // Keeps the order of content.files, so a comparison with this list checks the order of the
    // scan as well as its contents.
    QStringList names;
    const QDir base(root);
    for (const auto &file : content.files)
        names << base.relativeFilePath(file->path);
    return names;
}

// Links to make: (link, target), relative to the fixture root.
using LinkList = QList<QPair<QString, QString>>;

// Writes the bytes with no text conversion, so the caller decides the encoding. A failed QVERIFY
// returns from this helper alone: the test is marked as failed, but the caller carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ContentDataTest : public QObject {
    Q_OBJECT
private slots:
    // Runs first: ids count from 1 within the process.
    void idsCountFromOne()
    {
        auto first = QSharedPointer<CONTENT_DATA>::create();
        QCOMPARE(first->id, 1);
        // The first record is gone before the second is made, so the 2 below also shows that a
        // released id is not handed out again.
        first.reset();
        CONTENT_DATA second;
        QCOMPARE(second.id, 2);
        QVERIFY(second.item != nullptr);
        QVERIFY(second.files.isEmpty());
        QVERIFY(!second.adult && !second.titleBold && !second.hasPoster);
    }

    void recordsTravelInModelItems()
    {
        // The lookup is by type name, so the spelling here has to match the registered one; an
        // unregistered name gives UnknownType.
        QVERIFY(QMetaType::type("QSharedPointer<CONTENT_DATA>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QSharedPointer<FILE_DATA>") != QMetaType::UnknownType);

        auto content = QSharedPointer<CONTENT_DATA>::create();
        auto file = QSharedPointer<FILE_DATA>::create();
        QStandardItem row;
        row.setData(QVariant::fromValue(content), ContentDataRole);
        // Stored under ContentDataRole but read with the number, which pins the role to
        // Qt::UserRole + 1.
        QCOMPARE(contentFromVariant(row.data(Qt::UserRole + 1)), content);
        row.setData(QVariant::fromValue(file), ContentDataRole);
        QCOMPARE(fileFromVariant(row.data(ContentDataRole)), file);
        // The role now holds a file record. Asking for a content record must give null, as must a
        // variant of another type or an empty one, so callers can tell the kinds apart by a null
        // check.
        QVERIFY(contentFromVariant(row.data(ContentDataRole)).isNull());
        QVERIFY(contentFromVariant(QVariant(QStringLiteral("x"))).isNull());
        QVERIFY(fileFromVariant(QVariant()).isNull());
    }

    // The fresh row item belongs to the record until a model takes it.
    void rowItemHasAnOwnerOnEveryPath()
    {
        {
            // This is the sole strong reference, so the record dies at the closing brace.
            // takeItem() was not called, which leaves the record to delete its item. The address
            // alone is kept for the comparison; the item is not touched afterwards.
            auto content = QSharedPointer<CONTENT_DATA>::create();
            watchedAllocation = content->item;
            watchedFreed = false;
        }
        QVERIFY2(watchedFreed, "an item no model took must go with its record");

        QStandardItemModel model;
        auto content = QSharedPointer<CONTENT_DATA>::create();
        // Ownership is handed over once: a second takeItem() gives null, while content->item still
        // holds the address as a plain way back to the row.
        QStandardItem *item = content->takeItem();
        QCOMPARE(item, content->item);
        QVERIFY(content->takeItem() == nullptr);
        // From here the two refer to each other: the item's data holds a shared pointer to the
        // record, the record a raw pointer to the item. Two owning pointers would keep each other
        // alive for good.
        item->setData(QVariant::fromValue(content), ContentDataRole);
        model.appendRow(item);
        watchedAllocation = item;
        watchedFreed = false;
        content.reset(); // the row still holds the record
        QVERIFY(!watchedFreed);
        QCOMPARE(contentFromVariant(model.item(0)->data(ContentDataRole))->item, item);
        // Deleting the item destroys its data and so drops the last reference to the record. The
        // record's destructor then runs in the middle of the item's own destruction and must not
        // delete the item a second time.
        model.removeRow(0); // frees the item, and with it the record
        QVERIFY(watchedFreed);
        // malloc may hand out the same address again, so the watch ends here.
        watchedAllocation = nullptr;
    }

    void scan_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("itemPath"); // relative to the fixture root
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty folder") << QStringList{"item/"} << "item" << QStringList{};
        // INFO.TXT and old_info.txt both go, so the match ignores case and is not limited to the
        // exact name info.txt.
        QTest::newRow("description files skipped at the top only")
            << QStringList{"item/INFO.TXT", "item/old_info.txt", "item/a.mp4"} << "item"
            << QStringList{"item/a.mp4"};
        // item/s/info.txt is listed because it lies below the top. Folder s is walked before a.mp4
        // is listed, and s/t before the files of s.
        QTest::newRow("sub-folders first, depth first")
            << QStringList{"item/a.mp4", "item/s/info.txt", "item/s/b.jpg", "item/s/t/c.avi"}
            << "item" << QStringList{"item/s/t/c.avi", "item/s/b.jpg", "item/s/info.txt", "item/a.mp4"};
        // "B" (66) sorts before "a" (97), so item/B comes first. Within item/a the sub-folder z is
        // finished before top.bin is listed.
        QTest::newRow("several folders at each depth")
            << QStringList{"item/c.bin", "item/b/y/2.bin", "item/b/x/1.bin", "item/a/top.bin", "item/a/z/3.bin",
                           "item/B/q.bin"}
            << "item"
            << QStringList{"item/B/q.bin", "item/a/z/3.bin", "item/a/top.bin", "item/b/x/1.bin", "item/b/y/2.bin",
                           "item/c.bin"};
        // The codes are A 65, C 67 and b 98; an order that ignored case would put b.mp4 in the
        // middle.
        QTest::newRow("names compared by character code")
            << QStringList{"item/b.mp4", "item/C.mp4", "item/A.mp4"} << "item"
            << QStringList{"item/A.mp4", "item/C.mp4", "item/b.mp4"};
        QTest::newRow("hidden files included")
            << QStringList{"item/.hidden", "item/.dir/x.bin", "item/v.mkv"} << "item"
            << QStringList{"item/.dir/x.bin", "item/.hidden", "item/v.mkv"};
        // When the path is itself a file, the result is that one file, and its neighbours are not
        // looked at for entries.
        QTest::newRow("single file, even beside others")
            << QStringList{"v/movie.mp4", "v/info.txt", "v/other.mp4"} << "v/movie.mp4"
            << QStringList{"v/movie.mp4"};
        // A path that does not exist gives an empty list, not an error.
        QTest::newRow("missing path") << QStringList{"v/"} << "v/gone" << QStringList{};
    }

    void scan()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, itemPath);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        makeTree(root.path(), tree);

        CONTENT_DATA content;
        content.path = root.filePath(itemPath);
        content.files.append(QSharedPointer<FILE_DATA>::create()); // emptied by the scan
        content.scanFiles();
        QCOMPARE(relativeFiles(content, root.path()), expected);
        for (const auto &file : content.files) {
            // The expected rows hold paths alone, so name and size are checked against the file
            // system here.
            QCOMPARE(file->name, QFileInfo(file->path).fileName());
            QCOMPARE(file->size, QFileInfo(file->path).size());
            QVERIFY(QFileInfo(file->path).isAbsolute());
        }
    }

    void descriptionIsReadInTheLocalCodePage_data()
    {
        QTest::addColumn<QString>("itemPath");
        QTest::newRow("folder item") << "item";
        // For an item that is a single file, the description is taken from the folder the file
        // lies in.
        QTest::newRow("file item") << "item/movie.mp4";
    }

    void descriptionIsReadInTheLocalCodePage()
    {
        QFETCH(QString, itemPath);
        QTemporaryDir root;
        makeTree(root.path(), {"item/movie.mp4"});
        const QString text = QStringLiteral("<b>영화 설명</b> 똠방각하"); // 똠 is CP949-only
        writeBytes(root.filePath("item/info.txt"), codepage::toLocal8Bit(text));
        // Guards the fixture: were the two encodings to give the same bytes, a scan that wrongly
        // decoded UTF-8 would pass as well.
        QVERIFY(codepage::toLocal8Bit(text) != text.toUtf8());

        CONTENT_DATA content;
        content.path = root.filePath(itemPath);
        content.body = QStringLiteral("old");
        content.scanFiles();
        QCOMPARE(content.body, text);
        // The description fills the body and does not become an entry, for either kind of item.
        QCOMPARE(relativeFiles(content, root.path()), QStringList{"item/movie.mp4"});
    }

    void bodyStaysWithoutDescription()
    {
        QTemporaryDir root;
        makeTree(root.path(), {"item/a.mp4"});
        CONTENT_DATA content;
        content.path = root.filePath("item");
        content.body = QStringLiteral("kept");
        content.scanFiles();
        QCOMPARE(content.body, QStringLiteral("kept"));

        // The same record is scanned again with a path that does not exist: the file found before
        // is dropped, while the body survives.
        content.path = root.filePath("gone");
        content.scanFiles();
        QCOMPARE(content.body, QStringLiteral("kept"));
        QVERIFY(content.files.isEmpty());
    }

    void linkBackIntoTheWalkIsNotFollowed()
    {
        QTemporaryDir root;
        makeTree(root.path(), {"item/a.mp4", "item/sub/b.mp4", "item/sub/deeper/d.mp4"});
        // Loops back to the item and to a folder between.
        QVERIFY(QFile::link(root.filePath("item"), root.filePath("item/sub/loop")));
        QVERIFY(QFile::link(root.filePath("item/sub"), root.filePath("item/sub/deeper/back")));

        CONTENT_DATA content;
        content.path = root.filePath("item");
        content.scanFiles();
        // Each file appears once and under its plain path. Following the links would add entries
        // such as item/sub/loop/a.mp4 and go round again from there.
        QCOMPARE(relativeFiles(content, root.path()),
                 (QStringList{"item/sub/deeper/d.mp4", "item/sub/b.mp4", "item/a.mp4"}));

        // A sub-folder walked on its own: the link up to the item leads out
        // of it, the link back to it ends where the walk began.
        CONTENT_DATA partial;
        // Has to come before the call that logs. QTest fails the test when an announced message
        // does not arrive, so this line also demands the warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leads outside the chosen folder:.*item/sub/loop"));
        partial.addFolderFiles(root.filePath("item/sub"));
        QCOMPARE(relativeFiles(partial, root.path()), (QStringList{"item/sub/deeper/d.mp4", "item/sub/b.mp4"}));
    }

    // A link leads only to what lies inside the chosen folder, and every
    // folder is entered once, whatever the number of ways to it.
    void linksStayInsideTheChosenFolder_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<LinkList>("links");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("leftOut"); // links reported in the log

        // The outside folder shares the temporary root but not the item, and a link to a folder is
        // refused there just like a link to a file.
        QTest::newRow("link to a folder outside")
            << QStringList{"item/a.mp4", "outside/shadow", "outside/passwd", "outside/sub/hosts"}
            << LinkList{{"item/extras", "outside"}, {"item/passwd", "outside/passwd"}}
            << QStringList{"item/a.mp4"} << QStringList{"item/extras", "item/passwd"};
        // item/hop points at item/out, which lies inside, yet the chain ends outside. The final
        // target decides, and both links are reported.
        QTest::newRow("chain of links that ends outside")
            << QStringList{"item/a.mp4", "outside/secret"}
            << LinkList{{"item/hop", "item/out"}, {"item/out", "outside"}}
            << QStringList{"item/a.mp4"} << QStringList{"item/hop", "item/out"};
        // 0-alias sorts ahead of a, but the files are still expected under item/a: the real folder
        // gives the paths, not the link that would be reached first.
        QTest::newRow("sibling link to a folder")
            << QStringList{"item/a/x.mp4", "item/a/y.mp4", "item/z.mp4"}
            << LinkList{{"item/0-alias", "item/a"}, {"item/b", "item/a"}}
            << QStringList{"item/a/x.mp4", "item/a/y.mp4", "item/z.mp4"} << QStringList{};
        QTest::newRow("link to a deeper folder")
            << QStringList{"item/s/t/x.mp4", "item/y.mp4"}
            << LinkList{{"item/a", "item/s/t"}}
            << QStringList{"item/s/t/x.mp4", "item/y.mp4"} << QStringList{};
        // Unlike a link to a folder, a link to a file gets its own entry, so the same content is
        // listed under both names.
        QTest::newRow("links to files inside are files")
            << QStringList{"item/s/x.mp4"} << LinkList{{"item/copy.mp4", "item/s/x.mp4"}}
            << QStringList{"item/s/x.mp4", "item/copy.mp4"} << QStringList{};

        // Each folder holds a file and two links to the next: walked along
        // the links, every level doubles what the walk finds.
        constexpr int Levels = 12;
        QStringList tree, expected;
        LinkList links;
        // With 12 levels there are 2^11 = 2048 ways from f00 to f11, while the expected list has
        // just 12 files.
        for (int level = 0; level < Levels; ++level) {
            // The two padded digits keep name order equal to level order; without them f10 would
            // sort before f2 and the expected list would not match.
            const QString folder = QStringLiteral("item/f%1").arg(level, 2, 10, QLatin1Char('0'));
            tree << folder + "/file.bin";
            expected << folder + "/file.bin";
            // The last folder has no next one, so it gets no links and none is left dangling.
            if (level + 1 < Levels) {
                const QString next = QStringLiteral("item/f%1").arg(level + 1, 2, 10, QLatin1Char('0'));
                links << qMakePair(folder + "/left", next) << qMakePair(folder + "/right", next);
            }
        }
        QTest::newRow("two links to the next folder at each level") << tree << links << expected << QStringList{};
    }

    void linksStayInsideTheChosenFolder()
    {
        QFETCH(QStringList, tree);
        QFETCH(LinkList, links);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, leftOut);
        QTemporaryDir root;
        makeTree(root.path(), tree);
        // QFile::link is called on the target and takes the link's name, hence second before
        // first. A target need not exist yet: item/hop is made before item/out.
        for (const auto &link : links)
            QVERIFY(QFile::link(root.filePath(link.second), root.filePath(link.first)));
        // One announcement for each link. The escaped name and the closing quote at the end of the
        // line tie the warning to this very link.
        for (const QString &link : leftOut)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("leads outside the chosen folder:.*" + QRegularExpression::escape(link) + "\"$"));

        CONTENT_DATA content;
        content.path = root.filePath("item");
        content.scanFiles();
        QCOMPARE(relativeFiles(content, root.path()), expected);
    }

    void onlyRegularFilesBecomeEntries()
    {
        QTemporaryDir root;
        makeTree(root.path(), {"item/a.mp4", "item/s/b.mp4"});
        QCOMPARE(::mkfifo(QFile::encodeName(root.filePath("item/pipe")).constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(root.filePath("item/s/pipe")).constData(), 0600), 0);
        // A link counts by what it leads to: link.mp4 reaches a regular file and is listed,
        // dangling reaches nothing and is not.
        QVERIFY(QFile::link(root.filePath("item/a.mp4"), root.filePath("item/link.mp4")));
        QVERIFY(QFile::link(root.filePath("item/missing"), root.filePath("item/dangling")));

        CONTENT_DATA content;
        content.path = root.filePath("item");
        content.scanFiles();
        QCOMPARE(relativeFiles(content, root.path()),
                 (QStringList{"item/s/b.mp4", "item/a.mp4", "item/link.mp4"}));

        // A FIFO gives no entry even when it is the item's own path, where a regular file would be
        // listed.
        content.path = root.filePath("item/pipe");
        content.scanFiles();
        QVERIFY(content.files.isEmpty());
    }

    // A name that does not decode in the local encoding gives no path that
    // could be opened again, so it is left out; its neighbours are not.
    void aNameThatIsNoTextIsLeftOut()
    {
        QTemporaryDir root;
        makeTree(root.path(), {"item/a.mp4", "item/s/b.mp4"});
        for (const char *name : {"/item/bad\xff.bin", "/item/s/bad\xfe.bin"}) {
            // Plain open() is used because a QString could not carry these bytes through to the
            // file name. The root is encoded first and the raw name appended to it.
            const int fd = ::open((QFile::encodeName(root.path()) + name).constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        CONTENT_DATA content;
        content.path = root.filePath("item");
        content.scanFiles();
        QCOMPARE(relativeFiles(content, root.path()), (QStringList{"item/s/b.mp4", "item/a.mp4"}));
    }

    // A FIFO named info.txt is no description: opening it would block the
    // scan until a writer came. The writer here only ever feeds a reader
    // that opened it, so a scan that opens it reads "fed" into the body.
    void aDescriptionThatIsNoFileIsNotRead()
    {
        QTemporaryDir root;
        makeTree(root.path(), {"item/a.mp4"});
        const QByteArray fifo = QFile::encodeName(root.filePath("item/info.txt"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        std::thread writer([fifo] {
            // Opening a FIFO for writing blocks until a reader opens it, which is why this runs in
            // a thread of its own.
            const int fd = ::open(fifo.constData(), O_WRONLY);
            if (fd >= 0) {
                (void)::write(fd, "fed", 3);
                ::close(fd);
            }
        });

        CONTENT_DATA content;
        content.path = root.filePath("item");
        content.body = QStringLiteral("kept");
        content.scanFiles();

        // Lets the writer go when the scan left the FIFO alone.
        const int release = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        // The order matters. The open above comes first because a writer still blocked in open()
        // would never be joined; with O_NONBLOCK it returns without waiting for a writer. The
        // close comes after the join, since writing to a FIFO that has lost its reader raises
        // SIGPIPE and would end the test program. Three bytes fit into the pipe, so the writer
        // finishes though nobody reads them.
        writer.join();
        if (release >= 0)
            ::close(release);
        QCOMPARE(content.body, QStringLiteral("kept"));
        QCOMPARE(relativeFiles(content, root.path()), QStringList{"item/a.mp4"});
    }
};

QTEST_GUILESS_MAIN(ContentDataTest)
#include "tst_contentdata.moc"
