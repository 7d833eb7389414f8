// The main list's columns in each view, and the window's own settings: the
// stored widths, pictures and place, and what is made of them.
#include "app/iniClass.h"
#include "app/ViewType.h"
#include "mainwindow/ListColumns.h"
#include "mainwindow/WindowSettings.h"

#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each private slot as a test. A slot ending in _data fills the table of rows that
// the slot of the same name reads with QFETCH, and the test runs once for each row.
class TestListColumns : public QObject {
    Q_OBJECT
private slots:
    void columnsOfEachView_data();
    void columnsOfEachView();
    void noColumnsForAnotherNumber();
    void storedSettingsReadBack_data();
    void storedSettingsReadBack();
    void storedPlaceWithinTheScreen_data();
    void storedPlaceWithinTheScreen();

private:
    // A single temporary directory serves every test in the run. storedSettingsReadBack gives each
    // of its rows its own file, while storedPlaceWithinTheScreen reuses one file name for all of
    // its rows.
    QTemporaryDir m_dir;
};

namespace {
// "cell:heading" for each heading the view gives, in order.
QStringList headingsOf(const ListColumns &columns)
{
    // Each heading is a pair of a cell number and a text, flattened into "cell:heading", for
    // example 9 and "Comments" become "9:Comments". Keeping the cell number in the text lets one
    // list comparison check both the order and the cells.
    QStringList texts;
    for (const auto &heading : columns.headings)
        texts << QString::number(heading.first) + QLatin1Char(':') + heading.second;
    return texts;
}
} // namespace

void TestListColumns::columnsOfEachView_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("stored"); // the collection's stored widths
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QString>("widths");
    QTest::addColumn<QString>("pictureWidth");
    QTest::addColumn<bool>("moneyRight");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("resizable");
    // The collection has a heading for each of the cells 0 to 9.
    const QStringList collection{"0:Category", "1:Year",  "2:Mint",  "3:Quantity", "4:Grade",
                                 "5:Cost",     "6:Value", "7:Front", "8:Back",     "9:Comments"};
    // The wish list shows Comments twice, once in cell 3 and once in cell 9.
    const QStringList wishList{"0:Category", "1:Year", "2:Mint", "3:Comments", "9:Comments"};
    // In the search statistics, Coin Type is given for cell 4 and again for cell 9.
    const QStringList searches{"0:Description", "1:Searched", "2:Found", "3:Percent", "4:Coin Type", "9:Coin Type"};
    // clang-format off
    QTest::newRow("collection with pictures: the stored widths, pictures at their own") << int(ViewType::Collection) << true << "140,50,50,55,55,64,64,80,80,1*" << collection << "140,50,50,55,55,64,64,80,80,1*" << "66" << true << 66 << true;
    // Without pictures, the stored widths still come back unchanged. The picture width is "0", and
    // the row height drops from 66 to 20.
    QTest::newRow("collection without pictures: picture cells hidden, short rows") << int(ViewType::Collection) << false << "135,50,50,55,55,64,64,66,66,1*" << collection << "135,50,50,55,55,64,64,66,66,1*" << "0" << true << 20 << true;
    // The wish list gives the same widths whatever is stored. Its picture width is empty, its
    // money is aligned left and its columns cannot be resized.
    QTest::newRow("wish list: comments take the rest, stored widths unused") << int(ViewType::WishList) << true << "140,50,50,55,55,64,64,80,80,1*" << wishList << "135,50,50,0,0,0,0,0,0,1*" << "" << false << 20 << false;
    // An empty stored string gives the same wish-list result as the stored collection widths in
    // the row above.
    QTest::newRow("wish list without pictures: the same") << int(ViewType::WishList) << false << "" << wishList << "135,50,50,0,0,0,0,0,0,1*" << "" << false << 20 << false;
    // The search statistics have their own fixed widths, with 125 for the description and 70 for
    // each of the three cells after it.
    QTest::newRow("search statistics: coin type drawn in cell 9") << int(ViewType::Searches) << true << "140,50,50,55,55,64,64,80,80,1*" << searches << "125,70,70,70,0,0,0,0,0,1*" << "" << false << 20 << false;
    // clang-format on
}

void TestListColumns::columnsOfEachView()
{
    QFETCH(int, view);
    QFETCH(bool, pictures);
    QFETCH(QString, stored);
    QFETCH(QStringList, headings);
    QFETCH(QString, widths);
    QFETCH(QString, pictureWidth);
    QFETCH(bool, moneyRight);
    QFETCH(int, rowHeight);
    QFETCH(bool, resizable);
    // ListColumns::of returns an empty optional when it knows no such view, so the QVERIFY must
    // pass before any field is read.
    const std::optional<ListColumns> columns = ListColumns::of(view, pictures, stored);
    QVERIFY(columns);
    QCOMPARE(headingsOf(*columns), headings);
    QCOMPARE(columns->widths, widths);
    QCOMPARE(columns->pictureWidth, pictureWidth);
    // Only the horizontal part of the alignment changes with moneyRight; both cases keep
    // AlignVCenter.
    QCOMPARE(columns->moneyAlignment,
             moneyRight ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(columns->rowHeight, rowHeight);
    QCOMPARE(columns->resizable, resizable);
}

void TestListColumns::noColumnsForAnotherNumber()
{
    // View numbers 0, 4 and -1 give no columns, even with pictures on and the default collection
    // widths.
    for (int view : {0, 4, -1})
        QVERIFY(!ListColumns::of(view, true, ListColumns::DefaultCollectionWidths));
}

void TestListColumns::storedSettingsReadBack_data()
{
    // Inside the text, a carriage return ends each line of the settings file.
    QTest::addColumn<QString>("text"); // the settings file's text before
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("widths");
    // clang-format off
    QTest::newRow("nothing stored: pictures shown, default widths") << "" << true << "135,50,50,55,55,64,64,66,66,1*";
    QTest::newRow("pictures off, own widths") << "[Pictures]\rShow=0\r[CoinList]\rColumnWidth=140,1*\r" << false << "140,1*";
    // Show=2 counts as shown, so any stored number other than 0 turns pictures on.
    QTest::newRow("a number other than 0 shows them") << "[Pictures]\rShow=2\r" << true << "135,50,50,55,55,64,64,66,66,1*";
    // Show=yes hides pictures, so text that is not a number is read as if it were 0.
    QTest::newRow("text that is no number hides them") << "[Pictures]\rShow=yes\r" << false << "135,50,50,55,55,64,64,66,66,1*";
    // clang-format on
}

void TestListColumns::storedSettingsReadBack()
{
    QFETCH(QString, text);
    QFETCH(bool, pictures);
    QFETCH(QString, widths);
    QVERIFY(m_dir.isValid());
    // The first 12 characters of the data tag name the file, for example "nothing stor.ini" and
    // "pictures off.ini". These are distinct for the four rows, so no row reads another row's
    // file.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).left(12) + QStringLiteral(".ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // The file is closed before iniClass opens it, so everything written is already in the file.
    file.close();
    iniClass ini(path);
    WindowSettings settings(&ini);
    QCOMPARE(settings.picturesShown(), pictures);
    QCOMPARE(settings.collectionWidths(), widths);
    // What is stored is read back, by this and by a new reader of the file.
    settings.storePicturesShown(!pictures);
    settings.storeCollectionWidths(QStringLiteral("90,1*"));
    // A second iniClass on the same path sees the stores only if they reached the file.
    iniClass again(path);
    // The initializer list holds copies of settings and of a new WindowSettings, so both readers
    // are checked against the same expected values.
    for (const WindowSettings &read : {settings, WindowSettings(&again)}) {
        QCOMPARE(read.picturesShown(), !pictures);
        QCOMPARE(read.collectionWidths(), QStringLiteral("90,1*"));
    }
}

void TestListColumns::storedPlaceWithinTheScreen_data()
{
    QTest::addColumn<QString>("text"); // the [Window] section's lines
    // Each expected rectangle is the result of placing the stored values against that frame, on a
    // 1920x1080 screen at 0,0, with a largest size of 32000x32000.
    QTest::addColumn<QRect>("placed"); // from a 800x600 frame at 10,20
    const QRect frame(10, 20, 800, 600);
    // clang-format off
    QTest::newRow("nothing stored: the frame as it is") << "" << frame;
    QTest::newRow("all four taken") << "Top=30\rLeft=40\rWidth=900\rHeight=700\r" << QRect(40, 30, 900, 700);
    // Top=1080 and Left=-1 both lie outside the screen, whose last pixel is at 1919,1079, so the
    // frame is returned unchanged.
    QTest::newRow("a place off the screen is not taken") << "Top=1080\rLeft=-1\r" << frame;
    // A place on the last pixel is accepted, and the frame keeps its own 800x600 size.
    QTest::newRow("the last place on the screen is taken") << "Top=1079\rLeft=1919\r" << QRect(1919, 1079, 800, 600);
    // 759x444 falls one pixel short on each side of the smallest accepted size, which is 760x445,
    // so the size is not taken.
    QTest::newRow("a size below the smallest is not taken") << "Width=759\rHeight=444\r" << frame;
    QTest::newRow("the smallest size is taken") << "Width=760\rHeight=445\r" << QRect(10, 20, 760, 445);
    // A width beyond the range of int and a height of 40000 are both cut to the 32000 largest size
    // passed to placed.
    QTest::newRow("a size past the largest is cut to it") << "Width=99999999999\rHeight=40000\r" << QRect(10, 20, 32000, 32000);
    // clang-format on
}

void TestListColumns::storedPlaceWithinTheScreen()
{
    QFETCH(QString, text);
    QFETCH(QRect, placed);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("place.ini"));
    // The file is removed first, so each row starts from a new file that holds only its own lines.
    QFile::remove(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each row's lines go under a [Window] header, which is written first.
    file.write(("[Window]\r" + text).toUtf8());
    file.close();
    iniClass ini(path);
    WindowSettings settings(&ini);
    const QRect frame(10, 20, 800, 600);
    // placed takes the current frame, the screen rectangle and the largest size, in that order.
    QCOMPARE(settings.placed(frame, QRect(0, 0, 1920, 1080), QSize(32000, 32000)), placed);
    // A stored place reads back as it was stored.
    settings.storePlace(QRect(5, 6, 801, 602));
    QCOMPARE(settings.placed(frame, QRect(0, 0, 1920, 1080), QSize(32000, 32000)), QRect(5, 6, 801, 602));
}

QTEST_GUILESS_MAIN(TestListColumns)
#include "tst_listcolumns.moc"
