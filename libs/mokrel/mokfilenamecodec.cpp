#include "mokfilenamecodec.h"

namespace {

const ushort kEscape = 0xDC00;

// The length of the valid UTF-8 sequence at in (at most length bytes) with its code point,
// 0 when there is none. A sequence cut short by the end gives minus the bytes it has: the
// second byte is checked with the lead, so such a prefix always begins a valid sequence.
int Sequence(const uchar* in, int length, uint* code)
{
    const uchar lead = in[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    int size = 0;
    uchar low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF)
        size = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        size = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        size = 4;
    else
        return 0;
    if (lead == 0xE0)
        low = 0xA0;  // overlong
    else if (lead == 0xED)
        high = 0x9F;  // surrogates
    else if (lead == 0xF0)
        low = 0x90;  // overlong
    else if (lead == 0xF4)
        high = 0x8F;  // beyond U+10FFFF
    *code = lead & (0x7F >> size);
    for (int i = 1; i < size; ++i) {
        if (i == length)
            return -i;
        const uchar next = in[i];
        if (i == 1 ? next < low || next > high : (next & 0xC0) != 0x80)
            return 0;
        *code = (*code << 6) | (next & 0x3F);
    }
    return size;
}

} // namespace

void MokFileNameCodec::Install()
{
    if (QTextCodec::codecForLocale()->mibEnum() == 106)
        QTextCodec::setCodecForLocale(new MokFileNameCodec);
}

QByteArray MokFileNameCodec::name() const
{
    return QByteArrayLiteral("UTF-8 (file names)");
}

int MokFileNameCodec::mibEnum() const
{
    // Private use: not UTF-8's 106, which would make Qt take its own UTF-8 decoder.
    return -4106;
}

QString MokFileNameCodec::convertToUnicode(const char* in, int length, ConverterState* state) const
{
    // A sequence that the previous chunk cut short comes first.
    QByteArray bytes;
    if (state && state->remainingChars > 0) {
        for (int k = 0; k < state->remainingChars; ++k)
            bytes.append(char(state->state_data[k]));
        state->remainingChars = 0;
    }
    bytes.append(in, length);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const int size = bytes.size();
    QString result;
    result.reserve(size);
    for (int i = 0; i < size;) {
        uint code = 0;
        const int sequence = Sequence(data + i, size - i, &code);
        if (sequence < 0 && state) {
            state->remainingChars = size - i;
            for (int k = 0; k < size - i; ++k)
                state->state_data[k] = data[i + k];
            break;
        }
        if (sequence <= 0) {
            result.append(QChar(ushort(kEscape + data[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            result.append(QChar(QChar::highSurrogate(code)));
            result.append(QChar(QChar::lowSurrogate(code)));
        } else {
            result.append(QChar(ushort(code)));
        }
        i += sequence;
    }
    return result;
}

QByteArray MokFileNameCodec::convertFromUnicode(const QChar* in, int length, ConverterState* state) const
{
    QByteArray result;
    result.reserve(length * 3);
    int i = 0;
    // A high surrogate that ended the previous chunk pairs with this one's first unit.
    QString pending;
    if (state && state->remainingChars > 0) {
        pending = QChar(ushort(state->state_data[0]));
        state->remainingChars = 0;
    }
    const QString text = pending + QString::fromRawData(in, length);
    const int size = text.size();
    while (i < size) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            result.append(text.mid(i, 2).toUtf8());
            i += 2;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 == size && state) {
            state->remainingChars = 1;
            state->state_data[0] = c.unicode();
            break;
        }
        if (c.unicode() < 0x80)
            result.append(char(c.unicode()));
        else if (c.unicode() >= kEscape + 0x80 && c.unicode() <= kEscape + 0xFF)
            result.append(char(c.unicode() - kEscape));
        else if (c.isSurrogate())
            result.append('?');
        else
            result.append(QString(c).toUtf8());
        ++i;
    }
    return result;
}
