/*
 * Tests MokStyle's configuration reader and its name checks. The configuration lives in static
 * members shared by all tests, so each test reads the shipped file again to restore it. A file
 * that fails to read throws and leaves the earlier configuration in place. ValidSymbol and
 * ValidName are checked against tables of accepted and refused names.
 */
#include "mokrel/mokstyle.h"

#include "orvane/base/exception.h"

#include "testmain.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// KEL_SOURCE_DIR is a string literal, joined at compile time to the file's path.
const QString kShippedConfig = QStringLiteral(KEL_SOURCE_DIR "/data/mokconfig.txt");

// Every call overwrites the same temporary file. QFile closes when it goes out of scope, so the
// text is on disk before the path is returned.
QString WriteConfig(const QByteArray& text)
{
    QString path = TestTempDir() + "/mokconfig.txt";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

} // namespace

TEST(MokStyleTest, ReadsShippedConfiguration)
{
    MokStyle::ReadFile(kShippedConfig);
    EXPECT_EQ(MokStyle::mConfigName, "Kelnora Standard");
    EXPECT_TRUE(MokStyle::mLicenseText.contains("WITHOUT ANY WARRANTY"));
    EXPECT_TRUE(MokStyle::mUserTypes.contains("Generator"));
    EXPECT_EQ(MokStyle::Color(5), QColor(255, 120, 120));
}

TEST(MokStyleTest, ReadsPaletteAndUserTypesAndSkipsUnknownSections)
{
    // The unknown Future section is skipped together with its nested section. The repeated A
    // appears once. Palette entry 5 takes the colour 1 2 3. A licence the file leaves out reads as
    // empty.
    MokStyle::ReadFile(WriteConfig("<MokConfig> <Future> 1 <Deeper> x </Deeper> </Future>\n"
                                   "<Palette> 5 1 2 3 </Palette>\n"
                                   "<UserTypes> A \"B\" A </UserTypes>\n"
                                   "<ConfigName> \"Mine\" </ConfigName> </MokConfig>"));
    EXPECT_EQ(MokStyle::mConfigName, "Mine");
    EXPECT_EQ(MokStyle::mLicenseText, "");
    EXPECT_EQ(MokStyle::mUserTypes, QStringList({"A", "B"}));
    EXPECT_EQ(MokStyle::Color(5), QColor(1, 2, 3));
    // Entries a file leaves out take their defaults.
    EXPECT_EQ(MokStyle::Color(6), QColor(120, 220, 120));
    // The shipped configuration is restored for the tests that follow.
    MokStyle::ReadFile(kShippedConfig);
}

// Each broken text throws, and the name and palette keep their shipped values, so a read changes
// nothing unless the whole file is accepted. The cases cover a palette index of 10, a component of
// 256 and a colour with only three numbers.
TEST(MokStyleTest, MissingOrMalformedConfigurationThrowsAndChangesNothing)
{
    MokStyle::ReadFile(kShippedConfig);
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"other section", "<Registry> </Registry>"},
        {"truncated", "<MokConfig> <ConfigName> \"Broken\" </ConfigName>"},
        {"stray token", "<MokConfig> <ConfigName> \"Broken\" </ConfigName> 7 </MokConfig>"},
        {"palette index", "<MokConfig> <ConfigName> \"Broken\" </ConfigName> <Palette> 10 1 1 1 </Palette> </MokConfig>"},
        {"colour range", "<MokConfig> <ConfigName> \"Broken\" </ConfigName> <Palette> 1 1 256 1 </Palette> </MokConfig>"},
        {"colour missing", "<MokConfig> <ConfigName> \"Broken\" </ConfigName> <Palette> 1 1 1 </Palette> </MokConfig>"},
        {"name no string", "<MokConfig> <ConfigName> </ConfigName> </MokConfig>"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(MokStyle::ReadFile(WriteConfig(c.text)), orvane::Exception) << c.what;
        EXPECT_EQ(MokStyle::mConfigName, "Kelnora Standard") << c.what;
        EXPECT_EQ(MokStyle::Color(1), QColor(230, 230, 230)) << c.what;
    }
    // A file that does not exist also throws.
    EXPECT_THROW(MokStyle::ReadFile(TestTempDir() + "/none.txt"), orvane::Exception);
}

// A symbol has identifier shape and is not one of the reserved lowercase words. The check is
// case-sensitive, so End is accepted, and a non-ASCII letter is refused.
TEST(MokStyleTest, ValidSymbol)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"a", true}, {"_x1", true}, {"Gen_2", true}, {"", false}, {"1a", false},
                 {"a-b", false}, {"a b", false}, {"end", false}, {"while", false}, {"End", true},
                 {"\xc3\xa4", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MokStyle::ValidSymbol(QString::fromUtf8(c.name)), c.valid) << c.name;
}

// ValidName checks only the shape: reserved words such as end pass, while a line break in any
// place and any non-ASCII character fail.
TEST(MokStyleTest, ValidNameIsTheShapeAlone)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"a", true},    {"_", true},     {"V000001", true}, {"end", true},
                 {"", false},    {"1a", false},   {"a-b", false},    {"a\n", false},
                 {"\na", false}, {"a\xc3\xa4", false}, {"\xd9\xa3", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MokStyle::ValidName(QString::fromUtf8(c.name)), c.valid) << c.name;
}
