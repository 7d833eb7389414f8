// make_icons: draws Tallomint's built-in pictures and writes them as PNG files.
//
// This is a throwaway helper, not part of the program. Run it from the
// repository root as
//     QT_QPA_PLATFORM=offscreen make_icons resources
// and it (re)writes resources/pictures/*.png and resources/tallomint.png.
//
// Some pictures are drawn on a pure white (#FFFFFF) background because the
// program turns pure-white pixels transparent when it shows them. Inside
// those pictures no pure white may be used (it would become a hole), so all
// "light" colours here are slightly off-white. The generator checks this and
// warns about enclosed pure-white pixels.
//
// Files are written as 8-bit palette PNGs to keep them small; pure white and
// full transparency are kept exact in the palette.

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

// ---------------------------------------------------------------- palette --

const QColor kGoldEdge(0x8C, 0x5E, 0x0E);
const QColor kGoldRim(0xD4, 0x9B, 0x2A);
const QColor kGoldFace(0xF0, 0xC2, 0x45);
const QColor kGoldLight(0xFA, 0xDF, 0x86);
const QColor kGoldEmboss(0xC8, 0x8E, 0x22);
const QColor kGoldShine(0xFD, 0xF3, 0xCC);

const QColor kNoteEdge(0x2F, 0x6B, 0x2E);
const QColor kNoteBody(0x92, 0xCB, 0x8A);
const QColor kNoteFrame(0x4E, 0x93, 0x4A);
const QColor kNotePaper(0xDC, 0xF0, 0xD5);

const QColor kLensRing(0x37, 0x47, 0x5C);
const QColor kLensGlass(0xC6, 0xE2, 0xF6);
const QColor kLensShine(0xF4, 0xFA, 0xFE);
const QColor kHandle(0x6A, 0x43, 0x22);
const QColor kHandleDark(0x45, 0x2A, 0x14);

const QColor kPlusFill(0x3C, 0xA0, 0x4A);
const QColor kPlusEdge(0x1C, 0x64, 0x28);

const QColor kLogoBlue(0x1E, 0x38, 0x66);
const QColor kLogoAccent(0xE0, 0xA2, 0x26);

// ---------------------------------------------------------------- helpers --

QImage newImage(int w, int h, bool whiteBackground)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(whiteBackground ? QColor(255, 255, 255) : QColor(Qt::transparent));
    return img;
}

void setupPainter(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QPainterPath starPath(QPointF c, qreal outer, qreal inner, int points = 5)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        const qreal a = -M_PI / 2 + i * M_PI / points;
        const QPointF pt(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// A gold coin seen from the front. `detail` adds the beaded border used on
// the large pictures.
void drawCoin(QPainter &p, QPointF c, qreal r, bool detail)
{
    p.save();

    const qreal edge = qMax<qreal>(1.0, r * 0.07);

    // Rim.
    p.setPen(QPen(kGoldEdge, edge));
    p.setBrush(kGoldRim);
    p.drawEllipse(c, r - edge / 2, r - edge / 2);

    // Face: flat, with a slightly darker crescent at the lower right.
    const qreal fr = r * 0.80;
    const qreal facePen = qMax<qreal>(0.8, r * 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(kGoldFace.darker(106));
    p.drawEllipse(c, fr, fr);
    {
        QPainterPath face;
        face.addEllipse(c, fr, fr);
        p.save();
        p.setClipPath(face);
        p.setBrush(kGoldFace);
        p.drawEllipse(c - QPointF(fr * 0.12, fr * 0.12), fr, fr);
        p.restore();
    }
    p.setPen(QPen(kGoldEmboss, facePen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, fr, fr);

    if (detail) {
        // Beaded border.
        p.setPen(Qt::NoPen);
        p.setBrush(kGoldEmboss);
        const int beads = 36;
        const qreal br = fr - r * 0.08;
        for (int i = 0; i < beads; ++i) {
            const qreal a = i * 2 * M_PI / beads;
            p.drawEllipse(QPointF(c.x() + br * qCos(a), c.y() + br * qSin(a)), r * 0.025, r * 0.025);
        }
    }

    // Embossed star: a darker shadow copy offset down-right, then the star.
    const qreal so = qMax<qreal>(0.6, r * 0.04);
    const qreal sr = r * (detail ? 0.44 : 0.50);
    p.setPen(Qt::NoPen);
    p.setBrush(kGoldEmboss);
    p.drawPath(starPath(c + QPointF(so, so), sr, sr * 0.45));
    p.setBrush(detail ? kGoldLight : kGoldLight.lighter(103));
    p.drawPath(starPath(c, sr, sr * 0.45));

    // Shine on the rim, upper left.
    QPen shine(kGoldShine, qMax<qreal>(0.8, r * 0.07));
    shine.setCapStyle(Qt::RoundCap);
    p.setPen(shine);
    p.setBrush(Qt::NoBrush);
    const qreal hr = (r + fr) / 2 - edge * 0.3;
    p.drawArc(QRectF(c.x() - hr, c.y() - hr, 2 * hr, 2 * hr), 110 * 16, 55 * 16);

    p.restore();
}

// A green bank note inside `rect` (unrotated; rotate the painter for tilt).
void drawNote(QPainter &p, const QRectF &rect, bool detail)
{
    p.save();

    const qreal h = rect.height();
    const qreal edge = qMax<qreal>(1.0, h * 0.035);

    // Paper.
    p.setPen(QPen(kNoteEdge, edge));
    p.setBrush(kNoteBody);
    const QRectF body = rect.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
    p.drawRoundedRect(body, h * 0.05, h * 0.05);

    // Inner printed frame.
    const qreal inset = qMax<qreal>(2.0, h * 0.10);
    const QRectF frame = rect.adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(kNoteFrame, qMax<qreal>(0.8, h * 0.025)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);

    // Oval medallion in the middle.
    const qreal mh = frame.height() * 0.80;
    const qreal mw = mh * 0.80;
    const QRectF medal(frame.center().x() - mw / 2, frame.center().y() - mh / 2, mw, mh);
    p.setPen(QPen(kNoteEdge, qMax<qreal>(0.8, h * 0.03)));
    p.setBrush(kNotePaper);
    p.drawEllipse(medal);

    if (detail) {
        // A simple bust inside the medallion.
        QPainterPath clip;
        clip.addEllipse(medal.adjusted(1, 1, -1, -1));
        p.save();
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        p.setBrush(kNoteFrame);
        const qreal hr = mw * 0.20;
        const QPointF head(medal.center().x(), medal.center().y() - mh * 0.10);
        p.drawEllipse(head, hr, hr * 1.15);
        p.drawEllipse(QPointF(medal.center().x(), medal.bottom() + mh * 0.08), mw * 0.42, mh * 0.36);
        p.restore();

        // Rosettes in the corners of the frame.
        const qreal rr = frame.height() * 0.16;
        const QPointF corners[] = {
            frame.topLeft() + QPointF(rr * 1.6, rr * 1.6),
            frame.bottomRight() - QPointF(rr * 1.6, rr * 1.6),
        };
        for (const QPointF &cc : corners) {
            p.setPen(QPen(kNoteEdge, qMax<qreal>(0.8, h * 0.02)));
            p.setBrush(kNotePaper);
            p.drawEllipse(cc, rr, rr);
            p.setPen(Qt::NoPen);
            p.setBrush(kNoteFrame);
            p.drawEllipse(cc, rr * 0.45, rr * 0.45);
        }

        // Fine lines suggesting print: below the left rosette and above
        // the right one.
        p.setPen(QPen(kNoteFrame, qMax<qreal>(0.6, h * 0.018)));
        const qreal gap = frame.width() * 0.05;
        const int lines = 3;
        for (int i = 0; i < lines; ++i) {
            const qreal yl = frame.bottom() - frame.height() * (0.14 + i * 0.13);
            p.drawLine(QPointF(frame.left() + gap, yl), QPointF(medal.left() - gap, yl));
            const qreal yr = frame.top() + frame.height() * (0.14 + i * 0.13);
            p.drawLine(QPointF(medal.right() + gap, yr), QPointF(frame.right() - gap, yr));
        }
    } else {
        // Small corner marks.
        p.setPen(Qt::NoPen);
        p.setBrush(kNoteFrame);
        const qreal d = qMax<qreal>(1.2, h * 0.09);
        p.drawEllipse(QPointF(frame.left() + d * 1.6, frame.top() + d * 1.6), d, d);
        p.drawEllipse(QPointF(frame.right() - d * 1.6, frame.bottom() - d * 1.6), d, d);
    }

    p.restore();
}

// A magnifying glass filling a square of side `s` at the origin.
void drawMagnifier(QPainter &p, qreal s)
{
    p.save();

    const QPointF c(s * 0.41, s * 0.41);
    const qreal r = s * 0.29;
    const qreal ring = s * 0.095;

    // Handle first, so the ring overlaps its end.
    const qreal a = M_PI / 4;
    const QPointF from(c.x() + (r + ring * 0.2) * qCos(a), c.y() + (r + ring * 0.2) * qSin(a));
    const QPointF to(s * 0.86, s * 0.86);
    QPen hp(kHandleDark, s * 0.19);
    hp.setCapStyle(Qt::RoundCap);
    p.setPen(hp);
    p.drawLine(from, to);
    hp.setColor(kHandle);
    hp.setWidthF(s * 0.19 - qMax<qreal>(1.0, s * 0.05));
    p.setPen(hp);
    p.drawLine(from, to);

    // Glass and ring.
    p.setPen(QPen(kLensRing, ring));
    p.setBrush(kLensGlass);
    p.drawEllipse(c, r, r);

    // Shine on the glass.
    QPen sp(kLensShine, qMax<qreal>(1.0, s * 0.07));
    sp.setCapStyle(Qt::RoundCap);
    p.setPen(sp);
    p.setBrush(Qt::NoBrush);
    const qreal sr = r * 0.62;
    p.drawArc(QRectF(c.x() - sr, c.y() - sr, 2 * sr, 2 * sr), 105 * 16, 60 * 16);

    p.restore();
}

// Flood-fills pure white from the border and reports any pure-white pixels
// that are enclosed by the drawing; the program would turn those into holes.
void checkWhiteHoles(const QImage &img, const QString &name)
{
    const int w = img.width(), h = img.height();
    auto isWhite = [&](int x, int y) { return (img.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
    QVector<char> seen(w * h, 0);
    QVector<QPoint> stack;
    for (int x = 0; x < w; ++x) {
        stack.append(QPoint(x, 0));
        stack.append(QPoint(x, h - 1));
    }
    for (int y = 0; y < h; ++y) {
        stack.append(QPoint(0, y));
        stack.append(QPoint(w - 1, y));
    }
    while (!stack.isEmpty()) {
        const QPoint pt = stack.takeLast();
        if (pt.x() < 0 || pt.y() < 0 || pt.x() >= w || pt.y() >= h)
            continue;
        char &s = seen[pt.y() * w + pt.x()];
        if (s || !isWhite(pt.x(), pt.y()))
            continue;
        s = 1;
        stack.append(pt + QPoint(1, 0));
        stack.append(pt + QPoint(-1, 0));
        stack.append(pt + QPoint(0, 1));
        stack.append(pt + QPoint(0, -1));
    }
    int holes = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (isWhite(x, y) && !seen[y * w + x])
                ++holes;
    if (holes)
        std::fprintf(stderr,
                     "note: %s has %d enclosed pure-white pixels "
                     "(fine only if they are background, e.g. inside letters)\n",
                     qPrintable(name), holes);
}

// Reduces `img` (ARGB32) to at most 256 colours so it can be stored as a
// small palette PNG. With few colours the palette is exact; otherwise a plain
// weighted median cut is used. `keep` colours are always in the palette
// unchanged (pure white, full transparency), so the program's white-to-
// transparent step still finds exactly the pixels it should.
QImage toPalette(const QImage &img, const QVector<QRgb> &keep)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            ++counts[line[x]];
    }

    QVector<QRgb> table = keep;
    struct Entry {
        QRgb rgb;
        int count;
    };
    QVector<Entry> rest;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (!keep.contains(it.key()))
            rest.append({it.key(), it.value()});
    // QHash order changes from run to run; sort so the output is repeatable.
    std::sort(rest.begin(), rest.end(), [](const Entry &l, const Entry &r) { return l.rgb < r.rgb; });

    const int room = 256 - table.size();
    if (rest.size() <= room) {
        for (const Entry &e : rest)
            table.append(e.rgb);
    } else {
        auto channel = [](QRgb c, int ch) {
            switch (ch) {
            case 0:
                return qAlpha(c);
            case 1:
                return qRed(c);
            case 2:
                return qGreen(c);
            default:
                return qBlue(c);
            }
        };
        // Boxes are [begin, end) ranges of `rest`.
        QVector<QPair<int, int>> boxes = {{0, int(rest.size())}};
        while (boxes.size() < room) {
            int bestBox = -1, bestCh = 0, bestScore = 0;
            for (int i = 0; i < boxes.size(); ++i) {
                const auto [b0, b1] = boxes[i];
                if (b1 - b0 < 2)
                    continue;
                for (int ch = 0; ch < 4; ++ch) {
                    int lo = 255, hi = 0;
                    for (int k = b0; k < b1; ++k) {
                        lo = qMin(lo, channel(rest[k].rgb, ch));
                        hi = qMax(hi, channel(rest[k].rgb, ch));
                    }
                    if (hi - lo > bestScore) {
                        bestScore = hi - lo;
                        bestBox = i;
                        bestCh = ch;
                    }
                }
            }
            if (bestBox < 0)
                break;
            const auto [b0, b1] = boxes[bestBox];
            std::stable_sort(rest.begin() + b0, rest.begin() + b1, [&](const Entry &l, const Entry &r) {
                return channel(l.rgb, bestCh) < channel(r.rgb, bestCh);
            });
            qint64 total = 0;
            for (int k = b0; k < b1; ++k)
                total += rest[k].count;
            qint64 acc = 0;
            int mid = b0 + 1;
            for (int k = b0; k < b1 - 1; ++k) {
                acc += rest[k].count;
                mid = k + 1;
                if (acc * 2 >= total)
                    break;
            }
            boxes[bestBox] = {b0, mid};
            boxes.append({mid, b1});
        }
        for (const auto &[b0, b1] : boxes) {
            qint64 n = 0, sa = 0, sr = 0, sg = 0, sb = 0;
            for (int k = b0; k < b1; ++k) {
                const qint64 w = rest[k].count;
                n += w;
                sa += w * qAlpha(rest[k].rgb);
                sr += w * qRed(rest[k].rgb);
                sg += w * qGreen(rest[k].rgb);
                sb += w * qBlue(rest[k].rgb);
            }
            QRgb c = qRgba(int((sr + n / 2) / n), int((sg + n / 2) / n), int((sb + n / 2) / n), int((sa + n / 2) / n));
            // Never let an averaged colour become one of the kept ones.
            if (keep.contains(c))
                c = qRgba(qMax(0, qRed(c) - 1), qGreen(c), qBlue(c), qAlpha(c));
            table.append(c);
        }
    }
    return img.convertToFormat(QImage::Format_Indexed8, table, Qt::AvoidDither);
}

bool save(const QImage &img, const QString &dir, const QString &name, bool whiteBackground)
{
    QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    // All fully transparent pixels are the same colour.
    for (int y = 0; y < argb.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = 0;
    }
    const QImage out =
        toPalette(argb, whiteBackground ? QVector<QRgb>{qRgb(255, 255, 255)} : QVector<QRgb>{qRgba(0, 0, 0, 0)});
    if (whiteBackground)
        checkWhiteHoles(out, name);

    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!out.save(path, "PNG", 9)) {
        std::fprintf(stderr, "error: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%dx%d, %d colours)\n", qPrintable(path), img.width(), img.height(), int(out.colorCount()));
    return true;
}

// ---------------------------------------------------------------- pictures --

QImage makeToolbarCoin()
{
    QImage img = newImage(32, 32, false);
    QPainter p(&img);
    setupPainter(p);
    drawCoin(p, QPointF(16, 16), 14.5, false);
    return img;
}

QImage makeToolbarNote()
{
    QImage img = newImage(32, 32, false);
    QPainter p(&img);
    setupPainter(p);
    p.save();
    p.translate(16, 16);
    p.rotate(-9);
    drawNote(p, QRectF(-14, -8.75, 28, 17.5), false);
    p.restore();
    return img;
}

QImage makeSearch()
{
    QImage img = newImage(32, 32, false);
    QPainter p(&img);
    setupPainter(p);
    drawMagnifier(p, 32);
    return img;
}

QImage makeChart16()
{
    QImage img = newImage(16, 16, true);
    QPainter p(&img);
    // Crisp pixel-aligned bars; no antialiasing needed.
    const QColor axis(0x55, 0x5B, 0x66);
    struct Bar {
        int x, h;
        QColor fill, edge;
    };
    const Bar bars[] = {
        {3, 6, QColor(0x4A, 0x86, 0xD4), QColor(0x2A, 0x5C, 0xA0)},
        {7, 11, QColor(0x48, 0xAE, 0x55), QColor(0x27, 0x7A, 0x33)},
        {11, 8, QColor(0xE8, 0x95, 0x2A), QColor(0xA8, 0x62, 0x12)},
    };
    for (const Bar &b : bars) {
        const int top = 14 - b.h;
        p.fillRect(b.x, top, 3, b.h, b.fill);
        p.fillRect(b.x, top, 3, 1, b.edge);
        p.fillRect(b.x + 2, top, 1, b.h, b.edge);
    }
    p.fillRect(1, 1, 1, 14, axis);  // y axis
    p.fillRect(1, 14, 14, 1, axis); // x axis
    return img;
}

// Paints a small hand-placed pixel pattern; used where 16 pixel pictures
// would turn mushy with antialiased shapes. Spaces and '.' are left alone.
struct PixelColor {
    char key;
    QColor color;
};

void paintPixels(QPainter &p, int x0, int y0, std::initializer_list<const char *> rows,
                 std::initializer_list<PixelColor> colors)
{
    int y = y0;
    for (const char *row : rows) {
        for (int x = 0; row[x]; ++x) {
            for (const PixelColor &pc : colors) {
                if (pc.key == row[x]) {
                    p.fillRect(x0 + x, y, 1, 1, pc.color);
                    break;
                }
            }
        }
        ++y;
    }
}

const std::initializer_list<PixelColor> kSmallGold = {
    {'K', kGoldEdge}, {'R', kGoldRim}, {'S', kGoldEmboss}, {'F', kGoldFace}, {'L', kGoldLight}, {'W', kGoldShine},
};

const std::initializer_list<PixelColor> kSmallGreen = {
    {'D', kPlusEdge},
    {'G', kPlusFill},
    {'g', QColor(0x6C, 0xC4, 0x74)},
    {'w', QColor(0xEC, 0xF8, 0xEA)},
};

QImage makeCoinButton16()
{
    QImage img = newImage(16, 16, true);
    QPainter p(&img);
    // Coin, 12 pixels across.
    paintPixels(p, 0, 0,
                {
                    "....KKKK....",
                    "..KKWWRRKK..",
                    ".KWRSSSSRRK.",
                    ".KRSLLLFSRK.",
                    "KWSLLFFFFSRK",
                    "KWSLFFFFFSRK",
                    "KRSFFFFFFSRK",
                    "KRSFFFFFFSRK",
                    ".KRSFFFFSRK.",
                    ".KRRSSSSRRK.",
                    "..KKRRRRKK..",
                    "....KKKK....",
                },
                kSmallGold);
    // Green badge with a light plus at the lower right, overlapping the coin.
    paintPixels(p, 9, 9,
                {
                    ".DDDDD.",
                    "DDGwGDD",
                    "DGGwGGD",
                    "DwwwwwD",
                    "DGGwGGD",
                    "DDGwGDD",
                    ".DDDDD.",
                },
                kSmallGreen);
    return img;
}

QImage makeAddCoinButton16()
{
    QImage img = newImage(16, 16, true);
    QPainter p(&img);
    // A stack of coins: the top coin's face, then three coin edges.
    paintPixels(p, 0, 3,
                {
                    "..KKKKK..",
                    ".KWLLFFK.",
                    "KLLFFFFSK",
                    ".KFFFSSK.",
                    "KKKKKKKKK",
                    "KRWRRRRRK",
                    "KSSSSSSSK",
                    ".KKKKKKK.",
                    "KRWRRRRRK",
                    "KSSSSSSSK",
                    ".KKKKKKK.",
                    "KRWRRRRRK",
                    "KSSSSSSSK",
                },
                kSmallGold);
    // Up arrow.
    paintPixels(p, 10, 1,
                {
                    "..DD..",
                    ".DgGD.",
                    "DggGGD",
                    "DDgGDD",
                    ".DgGD.",
                    ".DgGD.",
                    ".DgGD.",
                    ".DgGD.",
                    ".DgGD.",
                    ".DgGD.",
                    ".DgGD.",
                    ".DgGD.",
                    ".DgGD.",
                    ".DDDD.",
                },
                kSmallGreen);
    return img;
}

QImage makeSearch16()
{
    QImage img = newImage(16, 16, true);
    QPainter p(&img);
    setupPainter(p);
    drawMagnifier(p, 16);
    return img;
}

QImage makeNotAvailable()
{
    QImage img = newImage(64, 64, false);
    QPainter p(&img);
    setupPainter(p);
    p.setPen(QPen(QColor(0xC4, 0xC4, 0xC4), 1.0));
    p.setBrush(QColor(0xE4, 0xE4, 0xE4));
    p.drawRoundedRect(QRectF(1.5, 1.5, 61, 61), 9, 9);

    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(QColor(0x8E, 0x8E, 0x8E));
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("NA"));
    return img;
}

// The program's own picture: a large coin overlapping a bank note.
// Shadows are only drawn on a transparent background: on the white version
// they would leave a grey fringe once the white is made transparent.
void drawProgramPicture(QPainter &p, bool shadows)
{
    setupPainter(p);

    // Note, tilted, upper left.
    p.save();
    p.translate(54, 46);
    p.rotate(-14);
    if (shadows) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 28));
        p.drawRoundedRect(QRectF(-48 + 2, -27 + 3, 96, 54), 3, 3);
    }
    drawNote(p, QRectF(-48, -27, 96, 54), true);
    p.restore();

    // Soft shadow under the coin.
    if (shadows) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(QPointF(86, 88), 36, 36);
    }

    drawCoin(p, QPointF(83, 84), 37, true);
}

QImage makeAboutPicture(bool whiteBackground)
{
    QImage img = newImage(128, 128, whiteBackground);
    QPainter p(&img);
    drawProgramPicture(p, !whiteBackground);
    return img;
}

// Maker's logo: a small mark and the name.
QImage makeLogo()
{
    QImage img = newImage(140, 36, true);
    QPainter p(&img);
    setupPainter(p);

    // Mark: a ring with a short gold stroke crossing its lower right: a Q.
    const QPointF c(17, 18);
    const qreal r = 11.0;
    p.setPen(QPen(kLogoBlue, 4.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    QPen tail(kLogoAccent, 4.2);
    tail.setCapStyle(Qt::RoundCap);
    p.setPen(tail);
    p.drawLine(c + QPointF(5.5, 5.0), c + QPointF(12.0, 11.0));

    // Name.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(21);
    const QString name = QStringLiteral("Quorvale");
    const qreal textLeft = 35;
    const qreal avail = 140 - textLeft - 3;
    while (QFontMetricsF(f).horizontalAdvance(name) > avail && f.pixelSize() > 10)
        f.setPixelSize(f.pixelSize() - 1);
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(kLogoBlue);
    const qreal baseline = 18 + (fm.ascent() - fm.descent()) / 2 - 0.5;
    const qreal x = textLeft + (avail - fm.horizontalAdvance(name)) / 2;
    p.drawText(QPointF(x, baseline), name);
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);

    const QString resources = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    const QString pictures = resources + QStringLiteral("/pictures");
    if (!QDir().mkpath(pictures)) {
        std::fprintf(stderr, "error: cannot create %s\n", qPrintable(pictures));
        return 1;
    }

    bool ok = true;
    ok &= save(makeToolbarCoin(), pictures, QStringLiteral("tbarcoin"), false);
    ok &= save(makeToolbarNote(), pictures, QStringLiteral("tbarnote"), false);
    ok &= save(makeSearch(), pictures, QStringLiteral("search"), false);
    ok &= save(makeChart16(), pictures, QStringLiteral("chartbutton16"), true);
    ok &= save(makeCoinButton16(), pictures, QStringLiteral("Coinbutton16"), true);
    ok &= save(makeAddCoinButton16(), pictures, QStringLiteral("AddCoinbutton16"), true);
    ok &= save(makeSearch16(), pictures, QStringLiteral("search16b"), true);
    ok &= save(makeNotAvailable(), pictures, QStringLiteral("NA"), false);
    ok &= save(makeAboutPicture(true), pictures, QStringLiteral("aboutpic"), true);
    ok &= save(makeLogo(), pictures, QStringLiteral("QuorvaleLogo2x1"), true);
    // Desktop icon: the program picture on a transparent background.
    ok &= save(makeAboutPicture(false), resources, QStringLiteral("tallomint"), false);
    return ok ? 0 : 1;
}
