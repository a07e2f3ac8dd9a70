#pragma once

#include <QMetaType>

// The stores keep numbers in three widths; a variant's type tells which.
namespace VariantTypes {

// The type a number of type `typeId` is stored as: LongLong for every signed integer and the
// narrow unsigned ones (they fit), ULongLong for the wide unsigned ones (they may not), Double
// for Float. Any other type is returned as it is.
constexpr int storedNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QMetaType::LongLong;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QMetaType::ULongLong;
    case QMetaType::Float:
        return QMetaType::Double;
    default:
        return typeId;
    }
}

} // namespace VariantTypes
