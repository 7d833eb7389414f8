// The list's compact text storage: every text it gives back reads exactly as
// the plain text it was made from, stays valid when copied and after the
// storage is gone, and changes alone.
#include "mainwindow/TextChunks.h"

#include <memory>
#include <QRandomGenerator>
#include <QTest>
#include <vector>

class TestTextChunks : public QObject {
    Q_OBJECT
private slots:
    void sameTextsAsThePlainForm_data();
    void sameTextsAsThePlainForm();
    void textsOutliveTheStorage();
    void aChangedTextChangesAlone();
    void buffersAreSharedWhereTheBuildAllows();
};

namespace {

// A text of `length` characters drawn from `alphabet`.
QString randomText(QRandomGenerator &random, qsizetype length, const QString &alphabet)
{
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        const QChar c = alphabet.at(random.bounded(int(alphabet.size())));
        if (c.isHighSurrogate()) { // the alphabet's surrogate pairs stay whole
            const qsizetype at = alphabet.indexOf(c);
            text += alphabet.mid(at, 2);
        } else if (!c.isLowSurrogate()) {
            text += c;
        }
    }
    return text;
}

} // namespace

void TestTextChunks::sameTextsAsThePlainForm_data()
{
    QTest::addColumn<qsizetype>("chunkChars");
    QTest::addColumn<int>("rows");
    QTest::addColumn<qsizetype>("longest");
    // clang-format off
    QTest::newRow("default buffers, a list's texts") << TextChunks::DefaultChunkChars << 3000 << qsizetype(200);
    QTest::newRow("default buffers, huge texts") << TextChunks::DefaultChunkChars << 40 << qsizetype(70000);
    QTest::newRow("tiny buffers, every text at a buffer's edge") << qsizetype(16) << 2000 << qsizetype(8);
    QTest::newRow("buffers smaller than asked") << qsizetype(0) << 500 << qsizetype(20);
    // clang-format on
}

void TestTextChunks::sameTextsAsThePlainForm()
{
    QFETCH(qsizetype, chunkChars);
    QFETCH(int, rows);
    QFETCH(qsizetype, longest);
    QRandomGenerator random(11);
    const QString alphabets[] = {QStringLiteral("abcXYZ019 ,.$'"), QStringLiteral("éüñß€–“”"),
                                 QStringLiteral("日本語の硬貨") + QString::fromUtf8("\xF0\x9F\xAA\x99")};
    // A table of rows of ten texts: empty (null and not), one character,
    // short and long, plain and not.
    std::vector<QStringList> plain(static_cast<size_t>(rows));
    for (QStringList &row : plain) {
        for (int c = 0; c < 10; ++c) {
            switch (random.bounded(5)) {
            case 0:
                row << (random.bounded(2) ? QString() : QString(QLatin1String("")));
                break;
            case 1:
                row << randomText(random, 1, alphabets[random.bounded(3)]);
                break;
            default:
                row << randomText(random, random.bounded(qsizetype(1), longest + 1), alphabets[random.bounded(3)]);
                break;
            }
        }
    }
    auto chunks = std::make_unique<TextChunks>(chunkChars);
    std::vector<QStringList> kept(plain.size());
    for (size_t r = 0; r < plain.size(); ++r)
        for (const QString &text : std::as_const(plain[r]))
            kept[r] << chunks->add(text);
    chunks.reset();
    for (size_t r = 0; r < plain.size(); ++r) {
        for (int c = 0; c < 10; ++c) {
            const QString &a = kept[r].at(c);
            const QString &b = plain[r].at(c);
            QCOMPARE(a, b);
            QCOMPARE(a.size(), b.size());
            QCOMPARE(a.isNull(), b.isNull());
            // Ended by a NUL, as every text's data is.
            QCOMPARE(a.utf16()[a.size()], ushort(0));
        }
    }
}

void TestTextChunks::textsOutliveTheStorage()
{
    QString first, copy, last;
    {
        TextChunks chunks(64);
        first = chunks.add(QStringLiteral("1964-D"));
        for (int i = 0; i < 100; ++i)
            last = chunks.add(QStringLiteral("coin %1").arg(i));
        copy = first;
    }
    first = QString(); // the copy alone keeps its buffer now
    QCOMPARE(copy, QStringLiteral("1964-D"));
    QCOMPARE(last, QStringLiteral("coin 99"));
}

void TestTextChunks::aChangedTextChangesAlone()
{
    auto chunks = std::make_unique<TextChunks>(64);
    QString a = chunks->add(QStringLiteral("abc"));
    QString b = chunks->add(QStringLiteral("def"));
    QString c = chunks->add(QStringLiteral("ghi"));
    a += QStringLiteral("XYZ");
    QCOMPARE(a, QStringLiteral("abcXYZ"));
    QCOMPARE(b, QStringLiteral("def"));
    chunks.reset();
    b.prepend(QStringLiteral("uvw"));
    b[4] = QLatin1Char('E');
    QCOMPARE(b, QStringLiteral("uvwdEf"));
    QCOMPARE(c, QStringLiteral("ghi"));
    // The last text of its buffer, alone with it, may grow where the others stood.
    b = QString();
    c.append(QString(40, QLatin1Char('!')));
    QCOMPARE(c, QStringLiteral("ghi") + QString(40, QLatin1Char('!')));
    QCOMPARE(a, QStringLiteral("abcXYZ"));
}

void TestTextChunks::buffersAreSharedWhereTheBuildAllows()
{
    const QString year = QString::number(1964), money = QStringLiteral("$%1").arg(12.5);
    TextChunks chunks(64);
    const QString a = chunks.add(year), b = chunks.add(money);
    QCOMPARE(a, year);
    QCOMPARE(b, money);
    if (TextChunks::SharesBuffers) {
        // Copied into one buffer, one after the other, each ended by its NUL.
        QVERIFY(a.constData() != year.constData());
        QCOMPARE(b.constData(), a.constData() + a.size() + 1);
    } else {
        // The texts themselves, shared as any QString is: nothing copied.
        QCOMPARE(a.constData(), year.constData());
        QCOMPARE(b.constData(), money.constData());
    }
}

QTEST_GUILESS_MAIN(TestTextChunks)
#include "tst_textchunks.moc"
