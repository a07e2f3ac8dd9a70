/*
 * Sends a map with many kinds of value through the writer and the parser in both formats, then
 * checks what each side refuses. An empty byte array means the writer refused, and an invalid
 * QVariant means the parser did.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QTimeZone>

#include <gtest/gtest.h>

TEST(PropertyList, EveryTypeRoundTripsInBothFormats)
{
    // The byte array is given its length of 2 because its first byte is zero and would otherwise
    // end it at once.
    const QVariantMap value{
        {"text", QString("héllo 中文")},
        {"empty", QString("")},
        {"yes", true},
        {"no", false},
        {"negative", qint64(-5)},
        {"large", qint64(1) << 50},
        {"real", 0.125},
        {"data", QByteArray("\x00\xff", 2)},
        {"date", QDateTime(QDate(2030, 6, 1), QTime(1, 2, 3), QTimeZone::utc())},
        {"array", QVariantList{QString("x"), qint64(2)}},
        {"dict", QVariantMap{{"inner", QVariantList{}}}},
    };
    for (auto format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        QString error;
        const QByteArray bytes = PropertyList::serialize(value, format, &error);
        ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error);
        const QVariant back = PropertyList::parse(bytes, &error);
        ASSERT_EQ(back.typeId(), QMetaType::QVariantMap) << qPrintable(error);
        const QVariantMap m = back.toMap();
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            EXPECT_EQ(m.value(it.key()), it.value()) << qPrintable(it.key()) << " format " << int(format);
        // QVariant compares numbers across types, so an integer 1 could pass for true; the type
        // ids rule that out.
        EXPECT_EQ(m.value("yes").typeId(), QMetaType::Bool);
        EXPECT_EQ(m.value("negative").typeId(), QMetaType::LongLong);
    }
}

TEST(PropertyList, GarbageIsRefusedNotCrashed)
{
    // The third input is the eight-byte binary header with only three bytes after it.
    const QList<QByteArray> inputs{
        QByteArray(),
        QByteArray("not a plist"),
        QByteArray("bplist00\xff\xff\xff", 11),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>"),
    };
    for (const QByteArray& in : inputs) {
        QString error;
        EXPECT_FALSE(PropertyList::parse(in, &error).isValid()) << in.toHex().constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyList, TypesWithoutPlistFormAreRefused)
{
    EXPECT_FALSE(PropertyList::isPropertyListValue(QVariant::fromValue(QPoint(1, 2))));
    // The size sits inside a list, so one unfit element must refuse the whole value.
    EXPECT_TRUE(PropertyList::serialize(QVariantList{QVariant::fromValue(QSize(1, 1))}).isEmpty());
}
