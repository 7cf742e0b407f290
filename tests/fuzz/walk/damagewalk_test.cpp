// The damage walk: copies of the example project, each damaged at random (sections swapped,
// nested in others, duplicated, the file cut short, stray tokens, a 0 byte inside a token, a
// quote dropped, a byte order mark, CR LF line ends, stray tokens in the window state),
// opened and saved by the main window as the user's Open and Save do. Every record of a
// damaged copy that the save does not write back must be named, with its line, in the box
// at the end of the open; a refused copy names its cause's line (a 0 byte's own, the line
// where an unterminated string starts); a mark or other line ends change nothing saved.
// A record here is a section of the example that the example's own save writes back as
// it was read: what a damaged copy holds of it is known to the token.
#include "shell/kelprojectbrowser.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include "browserfixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <random>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
// The first kinds' copies, and as many again of the later kinds, drawn apart so that the
// first ones stay the copies they were.
const int kCopies = 240;
const int kLaterCopies = 200;

QString ReadText(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteText(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A section of a file: its tokens as the token format writes them, and its lines.
struct Section {
    QString mTokens;
    int mBegin = 0;
    int mEnd = 0;
    // The begin lines of the sections around it, the outermost first.
    QList<int> mOuter;
};

// The sections inside "Project" of a text, as far as it reads.
QList<Section> Sections(const QString& text)
{
    QList<Section> sections;
    QList<Section> open;
    orvane::TokenReader reader(orvane::TokenReader::String, text.toStdString());
    orvane::Token token;
    try {
        for (;;) {
            // Peeked first: the line of the token itself.
            if (!reader.Peek(token))
                break;
            const int line = reader.Line();
            reader.Get(token);
            const QString str = QString::fromStdString(token.Str());
            for (Section& section : open)
                section.mTokens += str + '\n';
            if (token.IsBegin()) {
                Section section;
                section.mBegin = line;
                for (const Section& outer : open)
                    section.mOuter.append(outer.mBegin);
                open.append(section);
                // The first token of the new section is its marker, added above to the
                // sections around it only.
                open.last().mTokens = str + '\n';
            } else if (token.IsEnd() && !open.isEmpty()) {
                Section section = open.takeLast();
                section.mEnd = line;
                if (!open.isEmpty())
                    sections.append(section);
            }
        }
    } catch (const orvane::Exception&) {
        // A damaged text: its sections up to the damage.
    }
    return sections;
}

QHash<QString, int> Counts(const QList<Section>& sections)
{
    QHash<QString, int> counts;
    for (const Section& section : sections)
        ++counts[section.mTokens];
    return counts;
}

// The lines of 'text' that hold a marker alone, and the section each begins.
struct Lines {
    QStringList mLines;
    // Begin line index to end line index of every section marker pair.
    QList<QPair<int, int>> mSections;
    explicit Lines(const QString& text) : mLines(text.split('\n'))
    {
        QList<int> open;
        for (int i = 0; i < mLines.size(); ++i) {
            const QString line = mLines.at(i).trimmed();
            if (line.startsWith("</") && !open.isEmpty())
                mSections.append({open.takeLast(), i});
            else if (line.startsWith('<') && line.endsWith('>') && !line.contains("</"))
                open.append(i);
        }
    }
};

// The line where a string starts that runs to the end of the text; 0 when none does.
int UnterminatedLine(const QString& text)
{
    int line = 1;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n')
            ++line;
        else if (start > 0 && text.at(i) == '\\')
            line += text.mid(++i, 1) == "\n";
        else if (text.at(i) == '"')
            start = start > 0 ? 0 : line;
    }
    return start;
}

const int kKinds = 10;
// One damage, at random: 0 swap, 1 nest, 2 duplicate, 3 cut short, 4 stray token, 5 a 0 byte
// in the last token of a line (returned in zeroLine), 6 a quote dropped, 7 a byte order mark,
// 8 CR LF line ends, 9 stray tokens in the window state.
QString Damaged(const QString& text, std::mt19937& random, int kind, int* zeroLine = nullptr)
{
    Lines lines(text);
    QStringList out = lines.mLines;
    const auto pick = [&](int size) { return int(std::uniform_int_distribution<int>(0, size - 1)(random)); };
    // Project itself is the last section closed: never moved.
    const int sections = lines.mSections.size() - 1;
    const QPair<int, int> a = lines.mSections.at(pick(sections));
    const QPair<int, int> b = lines.mSections.at(pick(sections));
    const QStringList partA = out.mid(a.first, a.second - a.first + 1);
    switch (kind) {
    case 0: {
        const bool apart = a.second < b.first || b.second < a.first;
        if (!apart)
            return Damaged(text, random, kind);
        const QPair<int, int> first = a.first < b.first ? a : b;
        const QPair<int, int> second = a.first < b.first ? b : a;
        QStringList swapped = out.mid(0, first.first);
        swapped += out.mid(second.first, second.second - second.first + 1);
        swapped += out.mid(first.second + 1, second.first - first.second - 1);
        swapped += out.mid(first.first, first.second - first.first + 1);
        swapped += out.mid(second.second + 1);
        return swapped.join('\n');
    }
    case 1: {
        if (b.first >= a.first && b.first <= a.second)
            return Damaged(text, random, kind);
        QStringList moved = out;
        // Inside b, right after its begin marker; a taken out first.
        const int at = b.first + 1 - (b.first > a.second ? partA.size() : 0);
        for (int i = 0; i < partA.size(); ++i)
            moved.removeAt(a.first);
        for (int i = 0; i < partA.size(); ++i)
            moved.insert(at + i, partA.at(i));
        return moved.join('\n');
    }
    case 2: {
        for (int i = 0; i < partA.size(); ++i)
            out.insert(a.second + 1 + i, partA.at(i));
        return out.join('\n');
    }
    case 3: {
        const QString all = out.join('\n');
        return all.left(pick(all.size()));
    }
    case 5: {
        int line = pick(out.size());
        while (out.at(line).trimmed().isEmpty())
            line = pick(out.size());
        out[line].insert(out.at(line).size() - 1, QChar(0));
        if (zeroLine)
            *zeroLine = line + 1;
        return out.join('\n');
    }
    case 6: {
        const QString all = out.join('\n');
        QList<int> quotes;
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i) == '"' && (i == 0 || all.at(i - 1) != '\\'))
                quotes.append(i);
        return QString(all).remove(quotes.at(pick(quotes.size())), 1);
    }
    case 7: return QChar(0xfeff) + text;
    case 8: return QString(text).replace("\n", "\r\n");
    case 9: {
        // None that opens a window: it would stay open for the copies after it.
        static const QStringList strays = {"12 \"x\"", "+Later+", "-0x1f 2.50", "<Geometry> 1 2 </Geometry> three"};
        return QString(text).replace("<GuiState>", "<GuiState> " + strays.at(pick(strays.size())));
    }
    default: {
        static const QStringList strays = {"42", "\"stray\"", "+Stray+", "stray", "-1.5", "<Stray>", "</Stray>",
                                           "<Stray> 1 </Stray>", "</Variable>", "<Options>"};
        const int line = pick(out.size());
        out[line] = out.at(line) + ' ' + strays.at(pick(strays.size()));
        return out.join('\n');
    }
    }
}

class DamageWalk : public BrowserTest {
protected:
    // Opens the file as Open does and saves it as Save As does: the lines the box at the
    // end of the open named, or false when the open was refused.
    bool OpenAndSave(const QString& file, const QString& saved, QSet<int>& named, QString* refusal = nullptr)
    {
        mPrompt.mMessages.clear();
        mpBrowser->LoadProject(file);
        for (const MokMessage& message : mPrompt.mMessages) {
            if (message.mText.startsWith("Cannot read file")) {
                if (refusal)
                    *refusal = message.mInformative;
                return false;
            }
            if (message.mText.startsWith("Parts of")) {
                const QRegularExpression line("^line (\\d+):", QRegularExpression::MultilineOption);
                for (auto match = line.globalMatch(message.mInformative); match.hasNext();)
                    named.insert(match.next().captured(1).toInt());
            }
        }
        QFile::remove(saved);
        // A variable that a damage left without its value is in the external-save dialog:
        // Discard, so that the project is saved as it stands.
        mPrompt.mDialogs = {[](QDialog& dialog) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text().contains("Discard"))
                    button->click();
            return dialog.result();
        }};
        EXPECT_EQ(mpBrowser->SaveProject(saved), 1);
        return true;
    }
};

} // namespace

TEST_F(DamageWalk, EveryRecordASaveLosesIsNamedWithItsLine)
{
    QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", mDir + "/small-factory.dev");
    const QString example = ReadText(kExample);
    WriteText(mDir + "/intact.pro", example);
    QSet<int> none;
    ASSERT_TRUE(OpenAndSave(mDir + "/intact.pro", mDir + "/intact-saved.pro", none));
    QSet<QString> records;
    const QString intact = ReadText(mDir + "/intact-saved.pro");
    const QHash<QString, int> kept = Counts(Sections(intact));
    for (const Section& section : Sections(example))
        if (kept.contains(section.mTokens))
            records.insert(section.mTokens);
    ASSERT_GT(records.size(), 20);

    static const char* const kinds[kKinds] = {"swap",         "nest",        "duplicate", "cut short",
                                              "stray token",  "0 byte",      "quote",     "byte order",
                                              "CR LF",        "window state"};
    struct Row {
        int mCopies = 0;
        int mRefused = 0;
        int mRecords = 0;
        int mLost = 0;
        int mUnnamed = 0;
    };
    Row rows[kKinds];
    std::mt19937 first(52);
    std::mt19937 later(61);
    for (int copy = 0; copy < kCopies + kLaterCopies; ++copy) {
        const int kind = copy < kCopies ? copy % 5 : 5 + copy % (kKinds - 5);
        std::mt19937& random = copy < kCopies ? first : later;
        int zeroLine = 0;
        QString damaged = Damaged(example, random, kind, &zeroLine);
        // Some copies of the first kinds take a second damage of another of them.
        if (copy % 3 == 0 && copy < kCopies && kind != 3)
            damaged = Damaged(damaged, random, (kind + 1 + copy / 5) % 5 == 3 ? 0 : (kind + 1 + copy / 5) % 5);
        const QString file = mDir + QStringLiteral("/copy%1.pro").arg(copy);
        WriteText(file, damaged);
        Row& row = rows[kind];
        ++row.mCopies;
        QSet<int> named;
        QString refusal;
        const int unterminated = kind == 6 ? UnterminatedLine(damaged) : 0;
        if (!OpenAndSave(file, mDir + "/saved.pro", named, &refusal)) {
            ++row.mRefused;
            EXPECT_TRUE(refusal.contains(QRegularExpression(", line \\d+\\)"))) << "copy " << copy << ": " << qPrintable(refusal);
            if (kind == 5) {
                EXPECT_TRUE(refusal.contains(QStringLiteral("unexpected character 0x00 (%1, line %2)").arg(file).arg(zeroLine)))
                    << "copy " << copy << ": " << qPrintable(refusal);
            }
            if (unterminated > 0 && refusal.contains("unterminated string")) {
                EXPECT_TRUE(refusal.contains(QStringLiteral("(%1, line %2)").arg(file).arg(unterminated)))
                    << "copy " << copy << ": " << qPrintable(refusal);
            }
            continue;
        }
        // A 0 byte is never taken in; a mark or other line ends change nothing a save writes.
        EXPECT_NE(kind, 5) << "copy " << copy << " opened";
        if (kind == 7 || kind == 8) {
            EXPECT_EQ(ReadText(mDir + "/saved.pro"), intact) << "copy " << copy << " (" << kinds[kind] << ")";
        }
        // What the window state holds beyond its two options is named on its line.
        if (kind == 9) {
            EXPECT_TRUE(named.contains(165)) << "copy " << copy << ": " << qPrintable(damaged.mid(damaged.indexOf("<GuiState>"), 80));
        }
        const QList<Section> held = Sections(damaged);
        const QHash<QString, int> written = Counts(Sections(ReadText(mDir + "/saved.pro")));
        QHash<QString, int> namedCount;
        for (const Section& section : held) {
            if (!records.contains(section.mTokens))
                continue;
            ++row.mRecords;
            bool withLine = named.contains(section.mBegin);
            for (int line : section.mOuter)
                withLine = withLine || named.contains(line);
            for (int line = section.mBegin; line <= section.mEnd && !withLine; ++line)
                withLine = named.contains(line);
            if (withLine)
                ++namedCount[section.mTokens];
        }
        QStringList lines;
        for (int line : named)
            lines << QString::number(line);
        const QHash<QString, int> read = Counts(held);
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            if (!records.contains(it.key()))
                continue;
            const int missing = it.value() - written.value(it.key());
            if (missing <= 0)
                continue;
            row.mLost += missing;
            const int unnamed = qMax(0, missing - namedCount.value(it.key()));
            row.mUnnamed += unnamed;
            EXPECT_EQ(unnamed, 0) << "copy " << copy << " (" << kinds[kind] << "), lost without a line:\n"
                                  << it.value() << " read, " << written.value(it.key()) << " written\n" << qPrintable(it.key()) << "the box named lines " << qPrintable(lines.join(' '));
        }
    }
    Row total;
    std::printf("%-12s %7s %8s %8s %6s %13s\n", "damage", "copies", "refused", "records", "lost", "without line");
    for (int kind = 0; kind < kKinds; ++kind) {
        const Row& row = rows[kind];
        std::printf("%-12s %7d %8d %8d %6d %13d\n", kinds[kind], row.mCopies, row.mRefused, row.mRecords, row.mLost,
                    row.mUnnamed);
        total.mCopies += row.mCopies;
        total.mRefused += row.mRefused;
        total.mRecords += row.mRecords;
        total.mLost += row.mLost;
        total.mUnnamed += row.mUnnamed;
    }
    std::printf("%-12s %7d %8d %8d %6d %13d\n", "all", total.mCopies, total.mRefused, total.mRecords, total.mLost,
                total.mUnnamed);
    EXPECT_GE(total.mCopies, 200);
    EXPECT_EQ(total.mUnnamed, 0);
}
