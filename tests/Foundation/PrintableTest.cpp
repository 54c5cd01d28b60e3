#include "Foundation/PlainText.h"
#include "Foundation/Printable.h"

#include <QChar>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

TEST(Printable, ControlAndFormatCharactersAreEscapedAndEverythingElseKept)
{
    const struct {
        QString given;
        QString shown;
    } rows[] = {
        {QStringLiteral("lumivast://switch/a b"), QStringLiteral("lumivast://switch/a b")},
        {QString::fromUtf8("Caf\u00e9 \u2603 \U0001F600 a\\b"), QString::fromUtf8("Caf\u00e9 \u2603 \U0001F600 a\\b")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\\tb\\nc\\rd")},
        {QStringLiteral("\x1b[31mred\x7f"), QStringLiteral("\\x1b[31mred\\x7f")},
        {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\\x00x")},
        {QString::fromUtf8("\u0085next\u00adsoft"), QStringLiteral("\\x85next\\xadsoft")},
        {QString::fromUtf8("abc\u202edcb\u2028\u2029\u200b"), QStringLiteral("abc\\u202edcb\\u2028\\u2029\\u200b")},
        {QString::fromUtf8("tag\U000E0041"), QStringLiteral("tag\\U000e0041")},
        {QString(QChar(0xd800)) + QStringLiteral("x") + QChar(0xdc00), QStringLiteral("\\ud800x\\udc00")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(printable(row.given), row.shown) << row.shown.toStdString();
}

// The executable's front escapes by the same list without Qt: it names what Qt's tables name.
TEST(Printable, ThePlainListOfCharactersToEscapeIsQtsOwn)
{
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        const QChar::Category category = QChar::category(c);
        const bool qt = category == QChar::Other_Control || category == QChar::Other_Format
                        || category == QChar::Other_Surrogate || category == QChar::Separator_Line
                        || category == QChar::Separator_Paragraph;
        ASSERT_EQ(mustEscape(c), qt) << std::hex << unsigned(c);
    }
    EXPECT_EQ(printableText("Caf\xc3\xa9 \xe2\x80\xae\x1b[2J \xff"), "Caf\xc3\xa9 \\u202e\\x1b[2J \\xff");
}

} // namespace
