// LoadSchemaTree of a wide schema into the real main window's tree on the offscreen platform: time
// to the tree shown, peak memory, and how the shown tree answers expanding a node and scrolling.
//
// One database per run, so each peak is its own:
// Beside it the lower bound (bench/tree/lower_bound.h) and the ratio of the two.
//   kv_bench_tree --sqlite FILE [--schema main] [--name tree.sqlite]
//   kv_bench_tree --pg-env FIXTURE_ENV [--pg-schema wide]   (the test server's fixture.env; the wide
//                                                             schema is made there if it is missing)
//   kv_bench_tree --pg-env FIXTURE_ENV --pg-link MS   (through the delaying proxy, MS one way: a schema
//                                                      of 300 tables and one of 10,000, with and
//                                                      without a second session)
#include <QApplication>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/metadata_pg/pg_wide_schema.h"
#include "bench/support/bench_support.h"
#include "bench/tree/lower_bound.h"
#include "dbclient/db_session.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_database.h"
#include "dbclient/postgres/pg_handles.h"
#include "failure/current_error.h"
#include "failure/failure.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/add_metadata_nodes.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"
#include "tests/support/proxy/turn_proxy.h"

namespace {

// Sign-ins and bounds taken in turn; the machine's quiet spells come and go within a few seconds.
constexpr int kRounds = 5;
// Through a delaying proxy a sign-in's time moves more from run to run.
constexpr int kLinkRounds = 7;

// Paints what is due now, so a figure includes the layout and drawing the user waits for.
void settle(QTreeView& view) {
    QApplication::processEvents();
    view.viewport()->repaint();
}

int childWithPrefix(const schema::NodeStore& store, int parent, const std::string& prefix) {
    for (const int child : store.childrenOf(parent))
        if (store.text(child).rfind(prefix, 0) == 0) return child;
    return 0;
}

// The sign-in and the tree shown, from OK in the login: the connection, whose first statement has
// SQLite read the whole schema, the main window and the tree, as the lower bound pays its own
// connection. Returns the seconds, or a negative number when a message box came up.
double signInAndShow(const std::string& name, const std::string& databaseName,
                     const std::string& connectString, const std::string& schemaName,
                     const platform::ScriptedDialogs& boxes, std::unique_ptr<frmMain_2>& window,
                     const std::function<void()>& signedIn = {}) {
    const bench::Stopwatch clock;
    Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    Module1::CurrentDatabase = Module1::CurrentSession->Connect(databaseName, connectString, 0);
    if (signedIn) signedIn();
    window = std::make_unique<frmMain_2>();
    window->resize(1000, 800);
    window->show();
    Module1::MainWindow = window.get();
    settle(*window->tvTreeView);
    Module1::SchemaObjectName = schemaName;
    Module1::LoadSchemaTree();
    settle(*window->tvTreeView);
    const double shown = clock.seconds();
    for (const auto& message : boxes.messages())
        std::fprintf(stderr, "%s: box: %s\n", name.c_str(), message.c_str());
    return boxes.messages().empty() ? shown : -1;
}

void signOut(std::unique_ptr<frmMain_2>& window) {
    Module1::MainWindow = nullptr;
    window.reset();
    Module1::CurrentDatabase.reset();
    Module1::CurrentSession.reset();
}

bool run(const std::string& name, const std::string& databaseName, const std::string& connectString,
         const std::string& schemaName, const std::function<bench::LowerBound(int)>& lowerBound) {
    // The bound and the sign-in take turns, five rounds, and each figure is its best, so a busy
    // spell of the machine slows both alike. The bound goes first, so the tree's peak memory below is
    // the tree's; both read a file the system has cached.
    bench::LowerBound bound = lowerBound(1);
    const auto boundAgain = [&] {
        const bench::LowerBound next = lowerBound(1);
        if (next.seconds < bound.seconds) bound = next;
    };

    auto boxes = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(boxes);
    std::unique_ptr<frmMain_2> window;
    double shown = signInAndShow(name, databaseName, connectString, schemaName, *boxes, window);
    if (shown < 0) return false;
    // The first sign-in's window gives the memory and view figures, before any other sign-in.
    QTreeView& view = *window->tvTreeView;
    schema::NodeStore& store = schema::treeStore(*window);
    bench::Stopwatch clock;
    const double peak = bench::peakRssMb();
    bench::report(name, "peak_rss_mb", peak, "MB");
    bench::report(name, "nodes", store.nodeCount(), "nodes");

    const int root = store.childrenOf(0).back();
    clock.restart();
    view.expand(store.indexOf(root));
    settle(view);
    bench::report(name, "expand_root_ms", clock.seconds() * 1000, "ms");

    const int objects = childWithPrefix(store, root, "ObjectList   (");
    if (objects != 0) {
        clock.restart();
        view.expand(store.indexOf(objects));
        settle(view);
        bench::report(name, "expand_object_list_ms", clock.seconds() * 1000, "ms");
        const auto rows = static_cast<double>(store.childrenOf(objects).size());
        bench::report(name, "object_list_rows", rows, "rows");
        // Beside the same figure of a schema four times as large: it must not grow with the schema.
        bench::report(name, "peak_rss_kb_per_object", peak * 1024 / rows, "KB", 1);
    }

    // A second root, so there is a last root below ten thousand expanded rows.
    Module1::SchemaObjectName = schemaName;
    Module1::LoadSchemaTree();
    settle(view);
    clock.restart();
    view.scrollTo(store.indexOf(store.childrenOf(0).back()));
    settle(view);
    bench::report(name, "scroll_last_root_ms", clock.seconds() * 1000, "ms");
    bench::report(name, "peak_rss_two_roots_mb", bench::peakRssMb(), "MB");

    for (int round = 1; round < kRounds; ++round) {
        signOut(window);
        boundAgain();
        const double again = signInAndShow(name, databaseName, connectString, schemaName, *boxes, window);
        if (again < 0) return false;
        shown = std::min(shown, again);
    }
    std::fprintf(stderr, "%s: the lower bound's fastest route is %s\n", name.c_str(), bound.route.c_str());
    bench::report(name, "shown_s", shown, "s");
    bench::report(name, "lower_bound_s", bound.seconds, "s");
    bench::report(name, "shown_over_lower_bound", shown / bound.seconds, "x", 2);

    // Where the shown time goes, on the same connection: the catalog read alone, then the best of
    // three walks of the catalog in memory into a store without a view.
    clock.restart();
    const auto metadata = Module1::CurrentDatabase->GetMetadata(schemaName);
    metadata->AttributeCount();
    bench::report(name, "catalog_s", clock.seconds(), "s");
    double walk = 1e9;
    for (int run = 0; run < 3; ++run) {
        schema::NodeStore detached;
        clock.restart();
        {
            const schema::NodeStore::Batch batch(detached);
            Module1::AddMetadataNodes(detached, metadata, detached.addRoot(schemaName), 10);
        }
        walk = std::min(walk, clock.seconds());
    }
    bench::report(name, "walk_s", walk, "s");

    signOut(window);
    return true;
}

bool runPostgres(const std::string& envFile, const std::string& schemaName) {
    const auto env = bench::readFixtureEnv(envFile, "pg_cluster.sh");
    const std::string conninfo =
        "host=" + env.at("HOST") + " port=" + env.at("PORT") + " dbname=" + env.at("DBNAME");
    {
        const std::string signIn = conninfo + " user=" + env.at("USER") + " password=" + env.at("PASSWORD");
        const dbclient::postgres::PgConnPtr conn(PQconnectdb(signIn.c_str()));
        if (PQstatus(conn.get()) != CONNECTION_OK) throw failures::component(PQerrorMessage(conn.get()));
        bench::ensureWideSchema(conn.get(), schemaName, {});
    }
    const std::string signIn = conninfo + " user=" + env.at("USER") + " password=" + env.at("PASSWORD");
    return run("tree.postgres", conninfo, env.at("USER") + "/" + env.at("PASSWORD"), schemaName,
               [&](int runs) { return bench::postgresLowerBound(signIn, schemaName, runs); });
}

// The tree of a 300-table schema and of the 10,000-table one through a proxy that holds each
// direction back by `delayMs`, as a real link does: the best of seven sign-ins as the program reads
// the catalog, and of as many on one session, in turn.
bool runPostgresLink(const std::string& envFile, int delayMs) {
    const auto env = bench::readFixtureEnv(envFile, "pg_cluster.sh");
    const struct {
        const char* schema;
        bench::WideShape shape;
    } schemas[] = {{"narrow", {300, 10, 15}}, {"wide", {}}};
    {
        const std::string signIn = "host=" + env.at("HOST") + " port=" + env.at("PORT") +
                                   " dbname=" + env.at("DBNAME") + " user=" + env.at("USER") +
                                   " password=" + env.at("PASSWORD");
        const dbclient::postgres::PgConnPtr conn(PQconnectdb(signIn.c_str()));
        if (PQstatus(conn.get()) != CONNECTION_OK) throw failures::component(PQerrorMessage(conn.get()));
        for (const auto& s : schemas) bench::ensureWideSchema(conn.get(), s.schema, s.shape);
    }
    testsupport::TurnProxy proxy(env.at("HOST"), std::stoi(env.at("PORT")),
                                 std::chrono::milliseconds(delayMs));
    const std::string conninfo =
        "host=" + env.at("HOST") + " port=" + std::to_string(proxy.port()) + " dbname=" + env.at("DBNAME");
    auto boxes = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(boxes);
    for (const auto& s : schemas) {
        const std::string name =
            "tree.postgres_link" + std::to_string(delayMs) + ".t" + std::to_string(s.shape.tables);
        double shown[2] = {1e9, 1e9};
        long sessions = 0;
        // Which goes first changes from round to round, so neither gains from its place.
        for (int round = 0; round < kLinkRounds; ++round)
            for (const bool oneSession : {round % 2 == 1, round % 2 == 0}) {
                std::unique_ptr<frmMain_2> window;
                proxy.resetTurns();
                const double seconds = signInAndShow(
                    name, conninfo, env.at("USER") + "/" + env.at("PASSWORD"), s.schema, *boxes, window, [&] {
                        if (oneSession)
                            std::dynamic_pointer_cast<dbclient::postgres::PgDatabase>(
                                Module1::CurrentDatabase)
                                ->connection()
                                ->allowSecondSession(false);
                    });
                if (!oneSession) sessions = proxy.connections();
                signOut(window);
                if (seconds < 0) return false;
                shown[oneSession] = std::min(shown[oneSession], seconds);
                std::fprintf(stderr, "%s: round %d, %s: %.3f s\n", name.c_str(), round,
                             oneSession ? "one session" : "as the program reads", seconds);
            }
        bench::report(name, "sessions", static_cast<double>(sessions), "", 0);
        bench::report(name, "shown_s", shown[0], "s");
        bench::report(name, "one_session_shown_s", shown[1], "s");
        bench::report(name, "shown_over_one_session", shown[0] / shown[1], "x", 2);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName("kestrivane");

    std::map<std::string, std::string> options{
        {"--schema", "main"}, {"--pg-schema", "wide"}, {"--name", "tree.sqlite"}};
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    if (options.count("--sqlite") == options.count("--pg-env")) {
        std::fprintf(stderr,
                     "usage: %s --sqlite FILE [--schema NAME] [--name tree.sqlite] | --pg-env FIXTURE_ENV "
                     "[--pg-schema "
                     "NAME]\n",
                     argv[0]);
        return 2;
    }

    bool ok = false;
    try {
        ok = options.count("--pg-link")
                 ? runPostgresLink(options["--pg-env"], std::stoi(options["--pg-link"]))
             : options.count("--sqlite")
                 ? run(options["--name"], options["--sqlite"], "/", options["--schema"],
                       [&](int runs) {
                           return bench::sqliteLowerBound(options["--sqlite"], options["--schema"], runs);
                       })
                 : runPostgres(options["--pg-env"], options["--pg-schema"]);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "tree bench: %s\n", failure.message.c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tree bench: %s\n", failure.what());
        return 1;
    }
    return ok ? 0 : 1;
}
