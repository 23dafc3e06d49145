/*
 * The sites module lists sites by name in the SQL's own order and edits one TSites row.
 */
#include "dSites.h"

TDmSites::TDmSites(QObject *owner)
    : TDmReference(owner, QStringLiteral("select s_id, s_name from sites order by s_name"), false),
      Sites(this, Context())
{
    SetObject(&Sites, QStringLiteral("site"), [this](qint64 id) { Sites.LoadSite(id); });
}
