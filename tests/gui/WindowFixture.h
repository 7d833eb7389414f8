#pragma once
// What the window tests share: fresh folders, scripted dialogs, the globals
// as at program start with the category names and a settings file in the
// folders, and an empty coin database of the current form. A test class
// derives from it, calls setUpWindowTest() from init() and
// tearDownWindowTest() from cleanup(); the teardown closes the main window
// and resets the globals, then fails the test when a scripted answer went
// unused or a dialog came that nobody expected.
#include "mainwindow/Window1.h"
#include "TestFixtures.h"

#include <cmath>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

class WindowFixture : protected PromptedFixture {
protected:
    void setUpWindowTest()
    {
        setUpPromptedTest();
        Categories::CreateCoinTypes(Module1::gCoinTypes);
        Module1::myINI = std::make_unique<iniClass>(m_folders->path(QStringLiteral("coin2.ini")));
        m_db = m_folders->path(QStringLiteral("coins.rdb2"));
        TestDatabases::make(m_db, TestDatabases::Form::Current);
    }

    void tearDownWindowTest()
    {
        Window1::destroyInstance();
        tearDownPromptedTest();
    }

    // The main window, shown, switched to the list of `view` (a ViewType).
    static Window1 *openMainWindow(int view)
    {
        Window1 *w = Window1::instance();
        w->show();
        leaveCollectionFor(w, view);
        return w;
    }

    // Switches a window that shows the collection, as it opens, to the
    // wish list or the searches; any other view leaves it as it is.
    static void leaveCollectionFor(Window1 *w, int view)
    {
        if (view == ViewType::WishList)
            w->ChoseWishList();
        else if (view == ViewType::Searches)
            w->ChoseSearchStats();
    }

    QString m_db; // the coin database file made for the test
};

// Reading and pressing the named controls of a dialog.
namespace TestWidgets {

// Clicks the named push button of a dialog; fails the test when it has none.
inline void clickButton(QWidget *dialog, const char *name)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

// The texts of a popup's items, in order.
inline QStringList rowsOf(QComboBox *popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows << popup->itemText(i);
    return rows;
}

// The texts of a list's rows, in order.
inline QStringList rowsOf(QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// The widget drawn at the device pixel ratio `ratio`, whatever the screen's,
// `offset` pixels right of and below the corner of a larger image: one pixel
// of the image for each device pixel, as a screen of that ratio shows it
// there (at 1.25 and 1.5 its edges may then lie between device pixels).
// Returned: the device pixels the widget drew, cut out of the image.
inline QImage drawnAt(QWidget *widget, qreal ratio, int offset)
{
    const QColor none(0, 255, 0); // what the widget leaves unpainted shows
    QImage image((QSizeF(widget->size() + QSize(offset + 2, offset + 2)) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(none);
    {
        QPainter painter(&image);
        widget->render(&painter, QPoint(offset, offset));
    }
    QRect drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != none.rgb())
                drawn |= QRect(x, y, 1, 1);
    QImage shown = image.copy(drawn);
    shown.setDevicePixelRatio(1);
    return shown;
}

// How many lines of device pixels of a black frame lie at each edge of the
// image, counted inward from the left, top, right and bottom edge: 0 when
// the edge's outermost line is not black all along, else the black lines
// in the middle of that edge.
inline QList<int> frameLines(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    // The pixel `depth` lines in from edge e (left, top, right, bottom), at
    // `along` pixels from its start.
    const auto black = [&](int e, int depth, int along) {
        const QRgb c = e == 0   ? image.pixel(depth, along)
                       : e == 1 ? image.pixel(along, depth)
                       : e == 2 ? image.pixel(w - 1 - depth, along)
                                : image.pixel(along, h - 1 - depth);
        return qRed(c) < 64 && qGreen(c) < 64 && qBlue(c) < 64;
    };
    QList<int> lines(4, 0);
    for (int e = 0; e < 4; ++e) {
        const int length = e % 2 == 0 ? h : w;
        const int room = e % 2 == 0 ? w : h;
        bool whole = true;
        for (int along = 0; along < length && whole; ++along)
            whole = black(e, 0, along);
        while (whole && lines[e] < room && black(e, lines[e], length / 2))
            ++lines[e];
    }
    return lines;
}

// Fails the test unless the widget's black frame has all four edges, as
// wide on each side (one line of device pixels or more, no more than a
// pixel holds), wherever the widget starts in a device pixel.
inline void checkFrameEdges(QWidget *widget, qreal ratio)
{
    for (int offset = 0; offset < 4; ++offset) {
        const QList<int> lines = frameLines(drawnAt(widget, ratio, offset));
        const int width = lines.first();
        const QString where = QStringLiteral("%1 pixels from the corner: left, top, right, bottom %2 %3 %4 %5")
                                  .arg(offset)
                                  .arg(lines[0])
                                  .arg(lines[1])
                                  .arg(lines[2])
                                  .arg(lines[3]);
        QVERIFY2(width >= 1 && width <= std::ceil(ratio) && lines == QList<int>(4, width), qPrintable(where));
    }
}

} // namespace TestWidgets
