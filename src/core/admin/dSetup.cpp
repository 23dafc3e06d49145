#include "dSetup.h"

#include "data/cData.h"
#include "data/data.h"
#include "fb/FbError.h"
#include "fb/Statement.h"

#include <QHash>
#include <firebird/Interface.h>

namespace {

// ReadParam's reading of a stored value: NULL and "-1" are an empty setting.
const QString StoredText = QStringLiteral("coalesce(nullif(s_param, '-1'), '')");

ERecordConflict changedElsewhere(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << u'"' + name + u'"';
    const QString listed = quoted.size() == 1
                               ? quoted.constFirst()
                               : quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) +
                                     QStringLiteral(" and ") + quoted.constLast();
    return ERecordConflict(
        ERecordConflict::Kind::Changed,
        quoted.size() == 1
            ? QStringLiteral("The setting %1 was changed on another workstation after it was "
                             "shown here, so your changes were not saved.")
                  .arg(listed)
            : QStringLiteral("The settings %1 were changed on another workstation after they "
                             "were shown here, so your changes were not saved.")
                  .arg(listed));
}

} // namespace

TDmSetup::TDmSetup(QObject *owner) : TDmBase(owner), FSettings(this, Context())
{
    RestartSettings();
}

TDmSetup::~TDmSetup() = default;

QHash<QString, QString> TDmSetup::StoredValues()
{
    QHash<QString, QString> values;
    fb::Statement s(DM->DB, QStringLiteral("select s_name, %1 from setup").arg(StoredText));
    s.openCursor(TMain);
    while (s.fetchNext())
        values.insert(s.column(0).toText(), s.column(1).toText());
    return values;
}

void TDmSetup::WriteSettings(const std::vector<SettingWrite> &writes)
{
    if (writes.empty())
        return;
    // All settings are compared before any is written, so a conflict leaves the
    // table as the other workstation saved it and names every setting at once.
    const QHash<QString, QString> stored = StoredValues();
    QStringList changed;
    for (const SettingWrite &write : writes)
        if (stored.value(write.key) != write.read)
            changed << write.name;
    if (!changed.isEmpty())
        throw changedElsewhere(changed);

    // A change committed between that read and a write is found by the write itself;
    // what was written before it is undone, so nothing of this save stays half done.
    FSettings.ExecSQL(QStringLiteral("savepoint setup_save"), {}, {});
    const SettingWrite *writing = nullptr;
    try {
        for (const SettingWrite &write : writes) {
            writing = &write;
            WriteSetting(write, stored.contains(write.key));
        }
    } catch (const fb::FbError &e) {
        // Another workstation's save of the same key, still running or just
        // committed, or its first creation of the key.
        const long code = e.gdsCode();
        if (code != isc_deadlock && code != isc_update_conflict && code != isc_lock_conflict &&
            code != isc_unique_key_violation)
            throw;
        FSettings.ExecSQL(QStringLiteral("rollback to savepoint setup_save"), {}, {});
        throw changedElsewhere({writing->name});
    } catch (const ERecordConflict &) {
        FSettings.ExecSQL(QStringLiteral("rollback to savepoint setup_save"), {}, {});
        throw;
    }
}

void TDmSetup::WriteSetting(const SettingWrite &write, bool stored)
{
    if (stored) {
        fb::Statement update(DM->DB, QStringLiteral("update setup set s_param = :1 "
                                                    "where s_name = :2 and %1 = :3")
                                         .arg(StoredText));
        update.setString(0, write.value);
        update.setString(1, write.key);
        update.setString(2, write.read);
        update.execute(TMain);
        if (update.affectedRecords() == 0)
            throw changedElsewhere({write.name});
        return;
    }
    // Not there when read: another workstation creating it meanwhile makes the
    // insert fail on the key.
    fb::Statement insert(DM->DB,
                         QStringLiteral("insert into setup (s_name, s_param) values (:1, :2)"));
    insert.setString(0, write.key);
    insert.setString(1, write.value);
    insert.execute(TMain);
}

void TDmSetup::CommitSettings()
{
    DM->CommitWork(TMain);
}

void TDmSetup::CancelSettings()
{
    DM->RollbackWork(TMain);
}

void TDmSetup::RestartSettings()
{
    TMain.ensureStarted();
}

void TDmSetup::ResetOrderReport()
{
    fb::Statement remove(DM->DB, QStringLiteral("delete from reports where report_name = :1"));
    remove.setString(0, QStringLiteral("Purchase Order"));
    remove.execute(TMain);
    DM->CommitWork(TMain);
}
