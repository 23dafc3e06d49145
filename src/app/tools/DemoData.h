#pragma once

namespace fb {
class Attachment;
}

// Fills a new database with a small, realistic data set a new user can explore:
// vendors, sites, codes, people, users in several roles, orders in every state,
// invoices and one export batch.
void fillDemoData(fb::Attachment &db);
