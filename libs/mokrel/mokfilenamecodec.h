#pragma once

#include <QTextCodec>

// The local 8-bit encoding of the program: UTF-8, except that a byte which is no part of a
// valid UTF-8 sequence decodes to the lone surrogate U+DC80 + (byte - 0x80) and encodes back
// to that byte. A file name that is not valid UTF-8 (from an older system, another locale)
// thus survives the way through QString: given on the command line, read from a directory,
// opened and saved again, byte for byte. Installed as the locale's codec, it serves
// QFile::encodeName and decodeName, QCoreApplication::arguments and the environment alike.
class MokFileNameCodec : public QTextCodec {
public:
    // Installs it as the codec for the locale when the locale's encoding is UTF-8.
    static void Install();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override;
    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override;
};
