// File names through the program's local encoding: every byte string comes back as it was,
// valid UTF-8 reads as its characters, and text read in chunks reads as a whole.
#include "mokrel/mokfilenamecodec.h"

#include <QTextDecoder>

#include <gtest/gtest.h>

namespace {

QTextCodec* Codec()
{
    static MokFileNameCodec* codec = new MokFileNameCodec;
    return codec;
}

} // namespace

TEST(MokFileNameCodecTest, EveryByteStringComesBack)
{
    const struct {
        QByteArray bytes;
        QString text;  // what it reads as, where it is valid UTF-8
    } cases[] = {
        {"plain.pro", "plain.pro"},
        {"caf\xc3\xa9.pro", QString::fromUtf8("caf\xc3\xa9.pro")},
        {"\xf0\x9f\x98\x80", QString::fromUtf8("\xf0\x9f\x98\x80")},
        {"caf\xe9.pro", {}},           // Latin-1
        {"\xed\xa0\x80", {}},           // an encoded surrogate
        {"\xc0\xaf", {}},               // overlong
        {"\xf4\x90\x80\x80", {}},       // beyond U+10FFFF
        {"end\xe2\x82", {}},            // cut short
        {"\x80\xbf\xff\xfe", {}},       // lone continuation bytes and bytes UTF-8 never has
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        const QString text = Codec()->toUnicode(c.bytes);
        EXPECT_EQ(Codec()->fromUnicode(text), c.bytes);
        if (!c.text.isNull()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    }
    // A surrogate that no byte stands for has no form: it is written as a question mark.
    EXPECT_EQ(Codec()->fromUnicode(QString(QChar(0xD800)) + "x"), "?x");
}

TEST(MokFileNameCodecTest, ASequenceSplitBetweenChunksReadsWhole)
{
    const QByteArray bytes = "a\xc3\xa9\xf0\x9f\x98\x80z\xff";
    for (int cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        QTextDecoder decoder(Codec());
        QString text = decoder.toUnicode(bytes.left(cut));
        text += decoder.toUnicode(bytes.mid(cut));
        EXPECT_EQ(text, Codec()->toUnicode(bytes));
        EXPECT_EQ(Codec()->fromUnicode(text), bytes);
    }
}
