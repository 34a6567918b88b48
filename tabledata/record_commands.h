// The seven record and transaction buttons of the main window. Each makes its calls in a fixed
// order, fetching its target afresh from VEXDC1; a failure is shown with its text and the program
// goes on.
#pragma once

#include <cstdint>

class frmMain_2;

namespace tabledata {

void Cmd_insert_Click(frmMain_2& window);  // steps the grid's count of pending new rows
void CMD_Del_Click(frmMain_2& window);     // Delete, then Refresh
void CMD_upd_Click(frmMain_2& window);     // Update, then Refresh
void CMD_Ref_Click(frmMain_2& window);     // Refresh
void CMD_Sub_Click(frmMain_2& window);     // BeginTrans
void Cmd_Cmt_Click(frmMain_2& window);     // CommitTrans
void Cmd_RBK_Click(frmMain_2& window);     // Rollback

// The grid's stepped property: the pending new rows, read and written as a 16-bit integer.
std::int16_t pendingRowsProperty(const frmMain_2& window);
void setPendingRowsProperty(frmMain_2& window, std::int16_t rows);

// One more, failing with failures::overflow() past 32767.
std::int16_t steppedUp(std::int16_t value);

}  // namespace tabledata
