// Runs the query window's statements, in order, on the connection the main window shows.
#pragma once

#include <QString>
#include <vector>

#include "query/statement_splitter.h"

class frmMain_2;

namespace query {

struct RunResult {
    int ran = 0;                   // statements that succeeded
    int failed = -1;               // index of the statement that failed, -1 when none did
    QString report;                // what the last statement did, or why it failed
    qsizetype errorPosition = -1;  // in the editor's text: where the server placed the failure
};

// Runs `spans` of `text` one after the other and stops at the first that fails. A statement that
// returns rows shows them in the window's grid, read a page at a time; any other says how many rows
// it changed. Each statement run is added to the history of the database.
RunResult runStatements(frmMain_2& window, const QString& text, const std::vector<StatementSpan>& spans);

}  // namespace query
