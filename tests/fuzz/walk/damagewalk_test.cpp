// The damage walk: copies of the example project, each damaged at random (sections swapped,
// nested in others, duplicated, the file cut short, stray tokens, a 0 byte inside a token, a
// quote dropped, a byte order mark, CR LF line ends, stray tokens in the window state, a
// section twice in one record, one name in two records, a record's parts reordered, nonsense
// between the simulator's events, numbers beyond their fields, names with bytes that are no
// UTF-8, stray tokens inside records), opened and saved by the main window as the user's
// Open and Save do. Every record of a damaged copy that the save does not write back must be
// named, with its line, in the box at the end of the open, and so must every token that the
// save writes otherwise than it was read (a token diff by value, the members of a section in
// any order): it stands on a line the box names, or next to one. A refused copy names its
// cause's line (a 0 byte's own, the line where an unterminated string starts); a mark or
// other line ends change nothing saved. A record here is a section of the example that the
// example's own save writes back as it was read: what a damaged copy holds of it is known
// to the token. Each copy is saved once more with Save As into a subfolder, where the same
// holds but for the links that the save rewrites for the new folder; and the last kind damages
// the records that hold a link (the simulator with its device file, a linked variable).
#include "lua/wspfunctionpool.h"
#include "script/scroperation.h"
#include "script/scrprogram.h"
#include "shell/kelprojectbrowser.h"
#include "workspace/wspvariablepool.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokendiff.h"
#include "orvane/base/tokenreader.h"

#include "browserfixture.h"
#include "memorybound.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
// The first kinds' copies, and as many again of the later kinds, drawn apart so that the
// first ones stay the copies they were.
const int kCopies = 240;
const int kLaterCopies = 200;
// The kinds of records damaged within, each from a seed of its own.
const int kRecordCopies = 280;

QByteArray ReadText(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteText(const QString& fileName, const QByteArray& text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A section of a file: its tokens as the token format writes them, and its lines.
struct Section {
    QString mTokens;
    int mBegin = 0;
    int mEnd = 0;
    // The begin lines of the sections around it, the outermost first.
    QList<int> mOuter;
};

// Sections deeper than any of the example: no record of it, and not gathered, so that a
// section nested thousands deep costs each token its outer sections only.
const int kGatheredDepth = 32;

// The sections inside "Project" of a text, as far as it reads, down to kGatheredDepth.
QList<Section> Sections(const QByteArray& text)
{
    QList<Section> sections;
    QList<Section> open;
    int deeper = 0;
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
            if (token.IsBegin() && open.size() >= kGatheredDepth) {
                ++deeper;
            } else if (token.IsEnd() && deeper > 0) {
                --deeper;
            } else if (token.IsBegin()) {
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

const int kKinds = 17;
// One damage, at random: 0 swap, 1 nest, 2 duplicate, 3 cut short, 4 stray token, 5 a 0 byte
// in the last token of a line (returned in zeroLine), 6 a quote dropped, 7 a byte order mark,
// 8 CR LF line ends, 9 stray tokens in the window state; inside records: 10 a section given
// twice with other values, 11 one record's name given to another of its kind, 12 a record's
// first words or first section moved to its end, 13 nonsense between the simulator's events,
// 14 a number beyond its field's range or one written otherwise, 15 a name spoilt with bytes
// that are no UTF-8 wherever it stands (see Spoilt), 16 stray tokens on a line of a record.
const int kFirstRecordKind = 10;

// The depth of each section of Lines: 0 for Project, 2 for a record.
QList<int> Depths(const Lines& lines)
{
    QList<int> depths;
    for (const QPair<int, int>& section : lines.mSections) {
        int depth = 0;
        for (const QPair<int, int>& outer : lines.mSections)
            depth += outer.first < section.first && section.second < outer.second;
        depths.append(depth);
    }
    return depths;
}

// The names that kind 15 spoils, and the bytes it spoils them with.
const QStringList kSpoiltNames = {"Machine1", "Machine2", "BufferSpec", "Plant", "Supervisor"};
const QList<QByteArray> kNotUtf8 = {"\xE9", "\xFF", "\xC0\x80", "\xED\xA0\x80", "\x80", "\xF5\x80\x80\x80", "\xE2\x82"};

// Kind 15's copy in bytes: the name at 'name' of kSpoiltNames holds the bytes at 'bytes'
// of kNotUtf8 after its first letter, wherever it stands.
QByteArray Spoilt(const QByteArray& text, int name, int bytes)
{
    const QByteArray plain = kSpoiltNames.at(name).toUtf8();
    return QByteArray(text).replace(plain, plain.left(1) + kNotUtf8.at(bytes) + plain.mid(1));
}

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
    case 10: {
        // Inside a record, and given again with other values.
        const QList<int> depths = Depths(lines);
        int at = pick(sections);
        while (depths.at(at) < 3)
            at = pick(sections);
        const QPair<int, int> inner = lines.mSections.at(at);
        QStringList copy = out.mid(inner.first, inner.second - inner.first + 1);
        for (QString& line : copy)
            line.replace("a + b", "a - b").replace('1', '7').replace('2', '9').replace("Idle", "Gone");
        for (int i = 0; i < copy.size(); ++i)
            out.insert(inner.second + 1 + i, copy.at(i));
        return out.join('\n');
    }
    case 11: {
        static const QList<QStringList> kinds = {{"Machine1", "Machine2", "BufferSpec"},
                                                 {"Sum", "Report"},
                                                 {"Parallel_1", "SupConClosed_2"},
                                                 {"alpha_1", "beta_1", "alpha_2"}};
        const QStringList& names = kinds.at(pick(kinds.size()));
        const int from = pick(names.size());
        const int to = (from + 1 + pick(names.size() - 1)) % names.size();
        for (QString& line : out) {
            if (line.trimmed().section(' ', 0, 0) == names.at(from)) {
                line.replace(line.indexOf(names.at(from)), names.at(from).size(), names.at(to));
                break;
            }
        }
        return out.join('\n');
    }
    case 12: {
        const QList<int> depths = Depths(lines);
        int at = pick(sections);
        while (depths.at(at) != 2)
            at = pick(sections);
        const QPair<int, int> record = lines.mSections.at(at);
        const QStringList words = out.at(record.first + 1).trimmed().split(' ');
        if (words.size() > 2 && !words.first().startsWith('<')) {
            // The flags after what the record holds.
            const QString indent = out.at(record.first + 1).section(QRegularExpression("\\S"), 0, 0);
            out[record.first + 1] = indent + words.mid(0, 2).join(' ');
            out.insert(record.second, indent + words.mid(2).join(' '));
            return out.join('\n');
        }
        // Its first section after the others.
        for (const QPair<int, int>& inner : lines.mSections) {
            if (inner.first > record.first && inner.second < record.second) {
                const QStringList moved = out.mid(inner.first, inner.second - inner.first + 1);
                for (int i = 0; i < moved.size(); ++i)
                    out.removeAt(inner.first);
                for (int i = 0; i < moved.size(); ++i)
                    out.insert(record.second - moved.size() + i, moved.at(i));
                return out.join('\n');
            }
        }
        return Damaged(text, random, kind);
    }
    case 13: {
        static const QStringList nonsense = {"<Bogus> 1 2 3 </Bogus>", "<Priority> -5 </Priority>", "zz 42 \"str\" +Odd+",
                                             "<SimEvent> <Priority> 7 </Priority> </SimEvent>", "<Stochastic> </Stochastic>"};
        QList<int> ends;
        for (int i = 0; i < out.size(); ++i)
            if (out.at(i).trimmed() == "</SimEvent>" || out.at(i).trimmed() == "<SimEvents>")
                ends.append(i);
        const int at = ends.at(pick(ends.size()));
        out.insert(at + 1, "      " + nonsense.at(pick(nonsense.size())));
        return out.join('\n');
    }
    case 14: {
        static const QStringList numbers = {"18446744073709551617", "-9223372036854775809", "4294967296", "-0",
                                            "-0.0", "2.50", "1e400", "0x10", "9223372036854775808"};
        static const QRegularExpression number("(?<![\\w.\"-])-?\\d+(\\.\\d+)?(?![\\w.\"])");
        QList<int> held;
        for (int i = 0; i < out.size(); ++i)
            if (number.match(out.at(i)).hasMatch() && !out.at(i).contains('<'))
                held.append(i);
        QString& line = out[held.at(pick(held.size()))];
        QList<QRegularExpressionMatch> matches;
        for (auto it = number.globalMatch(line); it.hasNext();)
            matches.append(it.next());
        const QRegularExpressionMatch match = matches.at(pick(matches.size()));
        line.replace(match.capturedStart(), match.capturedLength(), numbers.at(pick(numbers.size())));
        return out.join('\n');
    }
    case 16: {
        static const QStringList strays = {"zz", "42", "\"str\"", "+Odd+", "zz 42 \"str\" +Odd+", "-0.5"};
        const QList<int> depths = Depths(lines);
        int at = pick(sections);
        while (depths.at(at) < 2)
            at = pick(sections);
        const QPair<int, int> record = lines.mSections.at(at);
        const int line = record.first + 1 + pick(record.second - record.first);
        out[line - 1] = out.at(line - 1) + ' ' + strays.at(pick(strays.size()));
        return out.join('\n');
    }
    case 15: return text;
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

// The kind after the others: records kept as read in every section with a link, the
// simulator with its device file and a linked variable, drawn apart from the other kinds.
const int kPathKind = kKinds;
const int kPathCopies = 80;

// The example with Machine1 linked to m.mok, one of its records with a link damaged.
QString PathDamaged(const QString& example, std::mt19937& random)
{
    const auto pick = [&](int size) { return int(std::uniform_int_distribution<int>(0, size - 1)(random)); };
    static const QStringList strays = {"zz", "42", "\"q r\"", "+Fl+", "zz 9 \"q r\" +Fl+", "-0.5"};
    const QString stray = strays.at(pick(strays.size()));
    const QString machine = QStringLiteral("Machine1 System +Visual+ +Plant+");
    QString text = QString(example).replace(machine, machine + "\n      <File> m.mok </File>");
    QString deep;
    switch (pick(13)) {
    case 0: return text.replace("  <Simulator>\n", "  <Simulator>\n    " + stray + "\n");
    case 1: return text.replace(machine, machine + ' ' + stray);
    case 2:
        return text.replace("          2\n        </Priority>\n",
                            QStringLiteral("          2\n        </Priority>\n        <Priority> %1 </Priority>\n").arg(pick(9)));
    case 3:
        return text.replace("      </SimEvent>\n      alpha_2",
                            "        <Stochastic> +Delay+ +Uniform+ <Parameter> 2.0 3.0 </Parameter> </Stochastic>\n"
                            "      </SimEvent>\n      alpha_2");
    case 4:
        return text.replace("      alpha_2 beta_2\n",
                            QStringLiteral("      alpha_1 <SimEvent> <Priority> %1 </Priority> </SimEvent>\n      alpha_2 beta_2\n")
                                .arg(pick(9)));
    case 5:
        for (int i = 1 + pick(300); i > 0; --i)
            deep = "<Deep> " + deep + " </Deep>";
        return text.replace("    <SimEvents>\n", "    <SimEvents>\n" + deep + "\n");
    case 6: {
        QStringList lines = text.split('\n');
        QList<int> events;
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).trimmed() == "<SimEvent>")
                events.append(i);
        lines.insert(events.at(pick(events.size())) + 1, "        <Later> " + stray + " </Later>");
        return lines.join('\n');
    }
    case 7:
        return pick(2) ? text.replace("    <SimEvents>\n", "    <DevFile> other.dev </DevFile>\n    <SimEvents>\n")
                       : text.replace("    </Conditions>\n", "    </Conditions>\n    <DevFile> other.dev </DevFile>\n");
    case 8: return text.replace(machine, "Machine1 Bogus +Visual+ +Plant+");
    case 9: return text.replace("      small-factory.dev\n", "      ./small-factory.dev\n");
    case 10:
        return text.replace("      small-factory.dev\n",
                            "      \"" + QFileInfo(kExample).absolutePath() + "/small-factory.dev\"\n");
    case 11: return text.replace("      small-factory.dev\n", "      small-factory.dev " + stray + "\n");
    default: return text.replace("<File> m.mok </File>", "<File> m.mok " + stray + " </File>");
    }
}

// The tokens of a text as far as it reads, with their words and lines.
orvane::TextTokens TextTokens(const QByteArray& text)
{
    orvane::TextTokens tokens;
    orvane::TokenReader reader(orvane::TokenReader::String, text.toStdString());
    try {
        for (orvane::TextToken token; orvane::GetTextToken(reader, token);)
            tokens.push_back(token);
    } catch (const orvane::Exception&) {
        // A damaged text: its tokens up to the damage.
    }
    return tokens;
}

// Every link of the tokens (the string of a variable's "File" section or of the
// simulator's "DevFile") as the absolute path of the file it names from dir; none when dir
// is empty.
orvane::TextTokens LinksResolved(orvane::TextTokens tokens, const QString& dir)
{
    std::vector<std::string> open;
    for (std::size_t i = 0; !dir.isEmpty() && i < tokens.size(); ++i) {
        orvane::TextToken& token = tokens[i];
        const bool link = open.size() >= 2 && i > 0 && tokens[i - 1].mToken.IsBegin() &&
                          ((open.back() == "File" && open[open.size() - 2] == "Variable") ||
                           (open.back() == "DevFile" && open[open.size() - 2] == "Simulator"));
        if (token.mToken.IsBegin())
            open.push_back(token.mToken.StringValue());
        else if (token.mToken.IsEnd() && !open.empty())
            open.pop_back();
        if (link && token.mToken.IsString() && !token.mToken.StringValue().empty()) {
            const QString file = QDir::cleanPath(QDir(dir).absoluteFilePath(QString::fromStdString(token.mToken.StringValue())));
            token.mToken.SetString(file.toStdString());
            token.mText = '"' + file.toStdString() + '"';
        }
    }
    return tokens;
}

// What a token diff of a text read against the text saved found: the tokens of the read
// text that the save writes otherwise or not at all, and those of them on no line that the
// box named or next to one, with their lines.
struct TokenDiff {
    int mDiffering = 0;
    int mUnnamed = 0;
    QStringList mUnnamedAt;
};

// Saved into another folder, the links name the files they named: each link of the read
// text (in readDir) and of the saved one (in savedDir) stands for the file it names.
TokenDiff DiffTokens(const QByteArray& read, const QByteArray& saved, const QSet<int>& named,
                     const QString& readDir = QString(), const QString& savedDir = QString())
{
    TokenDiff diff;
    const orvane::TextTokens tokens = LinksResolved(TextTokens(read), readDir);
    for (const orvane::TokenDifference& difference :
         orvane::CompareSections(tokens, LinksResolved(TextTokens(saved), savedDir))) {
        // What a save adds (a section a new project has, empty) loses nothing of the file.
        if (difference.mKind == orvane::TokenDifference::Added)
            continue;
        const orvane::TextToken& token = tokens.at(difference.mRead);
        diff.mDiffering += int(difference.mCount);
        const auto near = [&](int line) { return named.contains(line) || named.contains(line - 1) || named.contains(line + 1); };
        // Of a section given twice alike, the box may name either: it names the one dropped.
        const bool twice = difference.mKind == orvane::TokenDifference::Twice && difference.mOther < tokens.size();
        if (near(token.mLine) || (twice && near(tokens.at(difference.mOther).mLine)))
            continue;
        diff.mUnnamed += int(difference.mCount);
        diff.mUnnamedAt << QStringLiteral("line %1: %2").arg(token.mLine).arg(QString::fromStdString(token.mText));
    }
    return diff;
}

// The records of the example that a copy held and its save does not write back, and
// those of them whose lines (their own, or those of the sections around them) the box did
// not name.
struct LostRecords {
    int mRecords = 0;
    int mLost = 0;
    int mUnnamed = 0;
    QStringList mUnnamedAt;
};

LostRecords Lost(const QSet<QString>& records, const QByteArray& damaged, const QByteArray& saved, const QSet<int>& named)
{
    LostRecords lost;
    const QList<Section> held = Sections(damaged);
    const QHash<QString, int> written = Counts(Sections(saved));
    QHash<QString, int> namedCount;
    for (const Section& section : held) {
        if (!records.contains(section.mTokens))
            continue;
        ++lost.mRecords;
        bool withLine = named.contains(section.mBegin);
        for (int line : section.mOuter)
            withLine = withLine || named.contains(line);
        for (int line = section.mBegin; line <= section.mEnd && !withLine; ++line)
            withLine = named.contains(line);
        if (withLine)
            ++namedCount[section.mTokens];
    }
    const QHash<QString, int> read = Counts(held);
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (!records.contains(it.key()))
            continue;
        const int missing = it.value() - written.value(it.key());
        if (missing <= 0)
            continue;
        lost.mLost += missing;
        const int unnamed = qMax(0, missing - namedCount.value(it.key()));
        lost.mUnnamed += unnamed;
        if (unnamed > 0)
            lost.mUnnamedAt << QStringLiteral("%1 read, %2 written:\n%3").arg(it.value()).arg(written.value(it.key())).arg(it.key());
    }
    return lost;
}

// Two gigabytes beyond the start of a walk: each copy needs a few megabytes.
const rlim_t kWalkMemory = rlim_t(2) << 30;

// The table of the saves into a subfolder: the token diff against what was read, by kind.
template <class Row>
void PrintMoved(const char* const* kinds, const Row* rows)
{
    std::printf("\nsaved with Save As into a subfolder\n%-13s %6s %7s %7s %9s %6s %8s\n", "damage", "copies", "refused",
                "records", "differing", "named", "unnamed");
    Row total;
    for (int kind = 0; kind <= kKinds; ++kind) {
        const Row& row = rows[kind];
        std::printf("%-13s %6d %7d %7d %9d %6d %8d\n", kinds[kind], row.mCopies, row.mRefused, row.mRecords,
                    row.mDiffering, row.mDiffering - row.mTokensUnnamed, row.mTokensUnnamed);
        total.mCopies += row.mCopies;
        total.mRefused += row.mRefused;
        total.mRecords += row.mRecords;
        total.mDiffering += row.mDiffering;
        total.mTokensUnnamed += row.mTokensUnnamed;
    }
    std::printf("%-13s %6d %7d %7d %9d %6d %8d\n", "all", total.mCopies, total.mRefused, total.mRecords,
                total.mDiffering, total.mDiffering - total.mTokensUnnamed, total.mTokensUnnamed);
    EXPECT_EQ(total.mTokensUnnamed, 0);
}

// Discards the external-save dialog's changes: a variable that a damage left without its
// value is listed there, and the project is saved as it stands.
int DiscardExternalSave(QDialog& dialog)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().contains("Discard"))
            button->click();
    return dialog.result();
}

class DamageWalk : public BrowserTest {
protected:
    // The project as it was opened saved once more, as Save As does into a subfolder.
    QByteArray SaveIntoSubfolder()
    {
        const QString saved = mDir + "/sub/saved.pro";
        QDir(mDir).mkpath("sub");
        QFile::remove(saved);
        mPrompt.mDialogs = {DiscardExternalSave};
        EXPECT_EQ(mpBrowser->SaveProject(saved), 1);
        return ReadText(saved);
    }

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
        mPrompt.mDialogs = {DiscardExternalSave};
        EXPECT_EQ(mpBrowser->SaveProject(saved), 1);
        return true;
    }

    // The example's records (with its device file beside the copies): the sections that
    // its own save writes back as read. Its save in intact.
    QSet<QString> Records(QByteArray& intact)
    {
        QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", mDir + "/small-factory.dev");
        const QByteArray example = ReadText(kExample);
        WriteText(mDir + "/intact.pro", example);
        QSet<int> none;
        EXPECT_TRUE(OpenAndSave(mDir + "/intact.pro", mDir + "/intact-saved.pro", none));
        intact = ReadText(mDir + "/intact-saved.pro");
        const QHash<QString, int> kept = Counts(Sections(intact));
        QSet<QString> records;
        for (const Section& section : Sections(example))
            if (kept.contains(section.mTokens))
                records.insert(section.mTokens);
        return records;
    }
};

} // namespace

TEST_F(DamageWalk, EveryRecordASaveLosesIsNamedWithItsLine)
{
    const MemoryBound bound(kWalkMemory);
    QByteArray intact;
    const QSet<QString> records = Records(intact);
    const QByteArray exampleBytes = ReadText(kExample);
    const QString example = QString::fromUtf8(exampleBytes);
    QSet<int> none;
    ASSERT_GT(records.size(), 20);
    // The oracle itself: the intact example saves with no token otherwise.
    EXPECT_EQ(DiffTokens(exampleBytes, intact, none).mDiffering, 0);

    static const char* const kinds[kKinds + 1] = {"swap",           "nest",        "duplicate",    "cut short",
                                              "stray token",    "0 byte",      "quote",        "byte order",
                                              "CR LF",          "window state", "twice inside", "same name",
                                              "reordered",      "sim events",  "numbers",      "not UTF-8",
                                              "stray inside",   "link records"};
    struct Row {
        int mCopies = 0;
        int mRefused = 0;
        int mRecords = 0;
        int mLost = 0;
        int mUnnamed = 0;
        int mDiffering = 0;
        int mTokensUnnamed = 0;
        // The lines the boxes named.
        int mBoxLines = 0;
    };
    Row rows[kKinds + 1];
    // The same copies saved once more with Save As into a subfolder.
    Row moved[kKinds + 1];
    std::mt19937 first(52);
    std::mt19937 later(61);
    std::mt19937 inside(67);
    std::mt19937 links(71);
    for (int copy = 0; copy < kCopies + kLaterCopies + kRecordCopies + kPathCopies; ++copy) {
        const bool within = copy >= kCopies + kLaterCopies;
        const bool linking = copy >= kCopies + kLaterCopies + kRecordCopies;
        const int kind = copy < kCopies ? copy % 5
                         : !within      ? 5 + copy % 5
                         : !linking     ? kFirstRecordKind + copy % (kKinds - kFirstRecordKind)
                                        : kPathKind;
        std::mt19937& random = copy < kCopies ? first : !within ? later : !linking ? inside : links;
        int zeroLine = 0;
        QString damagedText = linking ? PathDamaged(example, random) : Damaged(example, random, kind, &zeroLine);
        // Some copies of the first kinds take a second damage of another of them.
        if (copy % 3 == 0 && copy < kCopies && kind != 3)
            damagedText = Damaged(damagedText, random, (kind + 1 + copy / 5) % 5 == 3 ? 0 : (kind + 1 + copy / 5) % 5);
        QByteArray damaged = damagedText.toUtf8();
        if (kind == 15) {
            const int name = int(random() % kSpoiltNames.size());
            damaged = Spoilt(damaged, name, int(random() % kNotUtf8.size()));
        }
        const QString file = mDir + QStringLiteral("/copy%1.pro").arg(copy);
        WriteText(file, damaged);
        Row& row = rows[kind];
        ++row.mCopies;
        ++moved[kind].mCopies;
        QSet<int> named;
        QString refusal;
        const int unterminated = kind == 6 ? UnterminatedLine(damagedText) : 0;
        if (!OpenAndSave(file, mDir + "/saved.pro", named, &refusal)) {
            ++row.mRefused;
            ++moved[kind].mRefused;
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
        const QByteArray saved = ReadText(mDir + "/saved.pro");
        if (kind == 7 || kind == 8) {
            EXPECT_EQ(saved, intact) << "copy " << copy << " (" << kinds[kind] << ")";
        }
        // What the window state holds beyond its two options is named on its line.
        if (kind == 9) {
            EXPECT_TRUE(named.contains(165)) << "copy " << copy << ": " << qPrintable(damagedText.mid(damagedText.indexOf("<GuiState>"), 80));
        }
        QStringList lines;
        for (int line : named)
            lines << QString::number(line);
        std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        row.mBoxLines += named.size();
        const TokenDiff diff = DiffTokens(damaged, saved, named);
        row.mDiffering += diff.mDiffering;
        row.mTokensUnnamed += diff.mUnnamed;
        EXPECT_EQ(diff.mUnnamed, 0) << "copy " << copy << " (" << kinds[kind] << "), saved otherwise without a line:\n"
                                    << qPrintable(diff.mUnnamedAt.join('\n')) << "\nthe box named lines "
                                    << qPrintable(lines.join(' '));
        const LostRecords lost = Lost(records, damaged, saved, named);
        row.mRecords += lost.mRecords;
        row.mLost += lost.mLost;
        row.mUnnamed += lost.mUnnamed;
        EXPECT_EQ(lost.mUnnamed, 0) << "copy " << copy << " (" << kinds[kind] << "), lost without a line:\n"
                                    << qPrintable(lost.mUnnamedAt.join('\n')) << "the box named lines " << qPrintable(lines.join(' '));
        // Into a subfolder: the same, the links rewritten for it aside.
        const TokenDiff away = DiffTokens(damaged, SaveIntoSubfolder(), named, mDir, mDir + "/sub");
        moved[kind].mDiffering += away.mDiffering;
        moved[kind].mTokensUnnamed += away.mUnnamed;
        EXPECT_EQ(away.mUnnamed, 0) << "copy " << copy << " (" << kinds[kind] << "), saved into a subfolder otherwise "
                                    << "without a line:\n" << qPrintable(away.mUnnamedAt.join('\n'))
                                    << "\nthe box named lines " << qPrintable(lines.join(' '));
        moved[kind].mRecords += lost.mRecords;
    }
    Row total;
    std::printf("%-13s %6s %7s %7s %5s %8s %9s %6s %8s %6s\n", "damage", "copies", "refused", "records", "lost",
                "lost and", "differing", "named", "unnamed", "box");
    std::printf("%-13s %6s %7s %7s %5s %8s %9s %6s %8s %6s\n", "", "", "", "", "", "unnamed", "tokens", "", "", "lines");
    const auto print = [](const char* name, const Row& row) {
        std::printf("%-13s %6d %7d %7d %5d %8d %9d %6d %8d %6d\n", name, row.mCopies, row.mRefused, row.mRecords,
                    row.mLost, row.mUnnamed, row.mDiffering, row.mDiffering - row.mTokensUnnamed, row.mTokensUnnamed,
                    row.mBoxLines);
    };
    for (int kind = 0; kind <= kKinds; ++kind) {
        const Row& row = rows[kind];
        print(kinds[kind], row);
        total.mCopies += row.mCopies;
        total.mRefused += row.mRefused;
        total.mRecords += row.mRecords;
        total.mLost += row.mLost;
        total.mUnnamed += row.mUnnamed;
        total.mDiffering += row.mDiffering;
        total.mTokensUnnamed += row.mTokensUnnamed;
        total.mBoxLines += row.mBoxLines;
    }
    print("all", total);
    EXPECT_GE(total.mCopies, 200);
    EXPECT_EQ(total.mUnnamed, 0);
    EXPECT_EQ(total.mTokensUnnamed, 0);
    PrintMoved(kinds, moved);
}

namespace {

// The kinds of the kept records walk, in records of every kind: 0 a section nested 30,000
// deep inside a record; 1 a variable's record kept where no pool reads it, after the
// operations that name it (see KeptPlaces); 2 what follows the end of "Project", damaged or
// not, or an attribute of "Project" of its own; 3 stray tokens or a section given twice in
// an operation or in a function's signature.
const int kKeptKinds = 4;
const int kKeptCopies = 40;
const int kDepth = 30000;

const QStringList kKeptPlaces = {"end of the script", "inside the functions", "inside the simulator",
                                 "inside another kept record", "in a nested pool"};
// What follows the end of "Project": a 0 byte, an unterminated string, a lone marker's start,
// tokens, a section, a comment.
const QList<QByteArray> kTails = {QByteArray("\0", 1), "\"open", "<", "zz 42", "<Tail> 1 </Tail>", "% a note"};

// The lines of text as a list, and the line of the first that holds what.
int LineOf(const QStringList& lines, const QString& what, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines.at(i).contains(what))
            return i;
    ADD_FAILURE() << "no line holds " << qPrintable(what);
    return 0;
}

// Kind 1 and 3's copy: what it does to whom, in name.
QByteArray KeptDamaged(const QByteArray& example, int copy, int kind, QString& name)
{
    QStringList lines = QString::fromUtf8(example).split('\n');
    const int variant = copy / kKeptKinds;
    switch (kind) {
    case 0: {
        // Inside each of the records and the simulator's sections in turn.
        Lines sections(lines.join('\n'));
        const QList<int> depths = Depths(sections);
        QList<QPair<int, int>> records;
        for (int i = 0; i < depths.size(); ++i)
            if (depths.at(i) == 2)
                records.append(sections.mSections.at(i));
        const QPair<int, int> record = records.at(variant % records.size());
        const int line = record.first + 1 + variant / records.size() % (record.second - record.first);
        name = lines.at(record.first + 1).trimmed();
        lines[line - 1] += ' ' + QString("<D>").repeated(kDepth) + " x " + QString("</D>").repeated(kDepth);
        return lines.join('\n').toUtf8();
    }
    case 1: {
        static const QStringList names = {"BufferSpec", "Machine1", "Machine2"};
        name = names.at(variant % names.size());
        const int begin = LineOf(lines, "  " + name + " System") - 1;
        const int end = LineOf(lines, "</Variable>", begin);
        QStringList record = lines.mid(begin, end - begin + 1);
        for (int i = begin; i <= end; ++i)
            lines.removeAt(begin);
        const QString place = kKeptPlaces.at(variant / names.size() % kKeptPlaces.size());
        if (place == "end of the script") {
            lines.insert(LineOf(lines, "</Script>"), record.join('\n'));
        } else if (place == "inside the functions") {
            lines.insert(LineOf(lines, "</Functions>"), record.join('\n'));
        } else if (place == "inside the simulator") {
            lines.insert(LineOf(lines, "</Simulator>"), record.join('\n'));
        } else if (place == "inside another kept record") {
            // A record of a type this program does not know is kept whole, the other inside it.
            const QString other = name == "BufferSpec" ? "Machine1" : "BufferSpec";
            const int at = LineOf(lines, "  " + other + " System");
            lines[at].replace(" System", " Bogus");
            lines.insert(at + 1, record.join('\n'));
        } else {
            lines.insert(LineOf(lines, "</VariablePool>"), "    <VariablePool>\n" + record.join('\n') + "\n    </VariablePool>");
        }
        return lines.join('\n').toUtf8();
    }
    case 2: {
        // The tail's index, or "author".
        const int tail = variant % (kTails.size() + 1);
        if (tail == kTails.size()) {
            name = "author";
            return QByteArray(example).replace("version=\"0.76\">", "version=\"0.76\" author=\"kim\">");
        }
        name = QString::number(tail);
        return example.trimmed() + (variant / (kTails.size() + 1) % 2 ? " " : "\n") + kTails.at(tail) + "\n";
    }
    default: {
        static const QStringList strays = {"zz 9 \"q r\" +Fl+", "<Parameters> Machine2 Machine1 Plant </Parameters>",
                                           "<Options> \"Clear Arguments\" 1 </Options>", "<Bogus> 1 </Bogus>"};
        const QString stray = strays.at(variant % strays.size());
        const int where = variant / strays.size() % 3;
        if (where == 2) {
            // In the signature of Sum, after its first parameter.
            name = "Sum";
            lines.insert(LineOf(lines, "a Integer +In+") + 1, "            " + QString(stray).replace("Parameters", "Signature"));
            return lines.join('\n').toUtf8();
        }
        name = where == 0 ? "Parallel_1" : "SupConClosed_2";
        const int at = LineOf(lines, "</Parameters>", LineOf(lines, name));
        lines.insert(at + (variant % 2 ? 1 : 4), "      " + stray);
        return lines.join('\n').toUtf8();
    }
    }
}

// How many records of variables of that name the text holds, wherever they stand.
int VariableRecords(const QByteArray& text, const QString& name)
{
    const orvane::TextTokens tokens = TextTokens(text);
    int records = 0;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
        records += tokens[i].mToken.IsBegin("Variable") && tokens[i + 1].mToken.IsString() &&
                   tokens[i + 1].mToken.StringValue() == name.toStdString();
    return records;
}

} // namespace

// Records kept as read wherever they stand and whatever they hold: a section nested deep
// in any record, a variable's record after the operations that name it, what follows the
// end of the project, an operation or a signature with stray tokens. Each copy opens
// (within the walk's bound of memory), keeps the name of a kept record taken, keeps an
// operation with stray tokens in the program, and saves with every token it writes
// otherwise, and every record it loses, on a line the box names.
TEST_F(DamageWalk, EveryKeptRecordIsWrittenBackAndItsNameStaysTaken)
{
    const MemoryBound bound(kWalkMemory);
    QByteArray intact;
    const QSet<QString> records = Records(intact);
    ASSERT_GT(records.size(), 20);
    const QByteArray example = ReadText(kExample);

    static const char* const kinds[kKeptKinds] = {"deep section", "kept after", "after the end", "stray in operation"};
    struct Row {
        int mCopies = 0;
        int mRefused = 0;
        int mRecords = 0;
        int mLost = 0;
        int mDiffering = 0;
        int mUnnamed = 0;
    };
    Row rows[kKeptKinds];
    for (int copy = 0; copy < kKeptCopies * kKeptKinds; ++copy) {
        const int kind = copy % kKeptKinds;
        QString name;
        const QByteArray damaged = KeptDamaged(example, copy, kind, name);
        const QString file = mDir + QStringLiteral("/kept%1.pro").arg(copy);
        WriteText(file, damaged);
        Row& row = rows[kind];
        ++row.mCopies;
        QSet<int> named;
        QString refusal;
        const bool opened = OpenAndSave(file, mDir + "/saved.pro", named, &refusal);
        EXPECT_TRUE(opened) << "copy " << copy << " (" << kinds[kind] << "): " << qPrintable(refusal);
        if (!opened) {
            ++row.mRefused;
            continue;
        }
        const QByteArray saved = ReadText(mDir + "/saved.pro");
        const TokenDiff diff = DiffTokens(damaged, saved, named);
        const LostRecords lost = Lost(records, damaged, saved, named);
        row.mRecords += lost.mRecords;
        row.mLost += lost.mLost;
        row.mDiffering += diff.mDiffering;
        row.mUnnamed += diff.mUnnamed + lost.mUnnamed;
        EXPECT_EQ(diff.mUnnamed, 0) << "copy " << copy << " (" << kinds[kind] << " " << qPrintable(name)
                                    << "), saved otherwise without a line:\n" << qPrintable(diff.mUnnamedAt.join('\n'));
        EXPECT_EQ(lost.mUnnamed, 0) << "copy " << copy << " (" << kinds[kind] << " " << qPrintable(name)
                                    << "), lost without a line:\n" << qPrintable(lost.mUnnamedAt.join('\n'));
        switch (kind) {
        case 1: {
            // No second variable of the kept record's name, and the operation says why.
            EXPECT_EQ(mpBrowser->VariablePool()->At(name), nullptr) << "copy " << copy;
            EXPECT_EQ(VariableRecords(saved, name), 1) << "copy " << copy << "\n" << saved.constData();
            ScrOperation* user = mpBrowser->ScriptProgram()->At(name == "BufferSpec" ? "SupConClosed_2" : "Parallel_1");
            ASSERT_NE(user, nullptr);
            EXPECT_TRUE(user->StateMessage().startsWith("cannot read " + name + ": "))
                << "copy " << copy << ": " << qPrintable(user->StateMessage());
            break;
        }
        case 2: {
            const int last = damaged.trimmed().count('\n') + 1;
            if (name == "author") {
                EXPECT_TRUE(saved.startsWith("<Project application=\"Kelnora\" version=\"0.76\" author=\"kim\">"));
                EXPECT_TRUE(named.contains(1)) << "copy " << copy;
            } else {
                EXPECT_TRUE(saved.trimmed().endsWith("</Project>\n" + kTails.at(name.toInt())))
                    << "copy " << copy << "\n" << saved.right(200).constData();
                EXPECT_TRUE(named.contains(last)) << "copy " << copy << ": line " << last;
            }
            break;
        }
        case 3:
            EXPECT_TRUE(name == "Sum" ? mpBrowser->FunctionPool()->At(name) != nullptr
                                      : mpBrowser->ScriptProgram()->At(name) != nullptr)
                << "copy " << copy << ": " << qPrintable(name) << " is gone";
            break;
        default:
            break;
        }
    }
    std::printf("%-19s %6s %7s %7s %5s %9s %6s %8s\n", "kept", "copies", "refused", "records", "lost", "differing",
                "named", "unnamed");
    Row total;
    const auto print = [](const char* name, const Row& row) {
        std::printf("%-19s %6d %7d %7d %5d %9d %6d %8d\n", name, row.mCopies, row.mRefused, row.mRecords, row.mLost,
                    row.mDiffering, row.mDiffering - row.mUnnamed, row.mUnnamed);
    };
    for (int kind = 0; kind < kKeptKinds; ++kind) {
        print(kinds[kind], rows[kind]);
        total.mCopies += rows[kind].mCopies;
        total.mRefused += rows[kind].mRefused;
        total.mRecords += rows[kind].mRecords;
        total.mLost += rows[kind].mLost;
        total.mDiffering += rows[kind].mDiffering;
        total.mUnnamed += rows[kind].mUnnamed;
    }
    print("all", total);
    EXPECT_EQ(total.mUnnamed, 0);
}
