/*
 * Passes the main window to each command group's connectCommands in turn; Main calls it after
 * showing the window and before loading the schema tree.
 */
#include "app/wiring.h"

#include "about/about_command.h"
#include "mainwindow/frmMain_2.h"
#include "opening/connect_commands.h"
#include "query/connect_commands.h"
#include "schema/schema_object_command.h"
#include "tabledata/connect_commands.h"

void wireMainWindow(frmMain_2& window) {
    schema::connectCommands(window);
    tabledata::connectCommands(window);
    about::connectCommands(window);
    opening::connectCommands(window);
    query::connectCommands(window);
}
