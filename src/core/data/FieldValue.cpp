#include "FieldValue.h"

#include "base/Failure.h"

QString TFieldValue::AsString() const
{
    if (IsNull())
        return QString();
    switch (FValue.typeId()) {
    case QMetaType::Double:
        return QString::number(FValue.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        const QDateTime dt = FValue.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                         : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        return FValue.toString();
    }
}

qint64 TFieldValue::AsInteger() const
{
    if (IsNull())
        return 0;
    switch (FValue.typeId()) {
    case QMetaType::Double:
        return qRound64(FValue.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = FValue.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw Failure(QStringLiteral("'%1' is not a valid integer value").arg(FValue.toString()));
        return n;
    }
    default:
        return FValue.toLongLong();
    }
}

double TFieldValue::AsFloat() const
{
    if (IsNull())
        return 0.0;
    bool ok = false;
    const double d = FValue.typeId() == QMetaType::QString
                         ? FValue.toString().trimmed().toDouble(&ok)
                         : FValue.toDouble(&ok);
    if (!ok)
        throw Failure(QStringLiteral("'%1' is not a valid floating point value")
                          .arg(FValue.toString()));
    return d;
}

QDateTime TFieldValue::AsDateTime() const
{
    if (IsNull())
        return QDateTime();
    if (FValue.typeId() == QMetaType::QDate)
        return FValue.toDate().startOfDay();
    return FValue.toDateTime();
}

bool TFieldValue::AsBoolean() const
{
    if (IsNull())
        return false;
    if (FValue.typeId() == QMetaType::QString)
        return FValue.toString() == QLatin1String("T");
    if (FValue.typeId() == QMetaType::Bool)
        return FValue.toBool();
    return FValue.toDouble() != 0.0;
}
