// The tree's own cost: walking metadata shaped like a wide schema (10,000 tables of 10 columns,
// 500 views) from memory into the node store behind a shown tree view, with and without batching.
#include <QApplication>
#include <QTreeView>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "dbclient/memory_metadata.h"
#include "schema/add_metadata_nodes.h"
#include "schema/node_store.h"

namespace {

using dbclient::MemoryObject;

// Appending rather than operator+ keeps GCC 12's false -Wrestrict quiet at -O2.
std::string numbered(const char* prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// Position 0 gives c0, a TEXT primary key that is not nullable; position 1 gives c1, a nullable
// INTEGER. Attributes without a value are added as Null, so every column has the same ten
// attributes.
std::shared_ptr<MemoryObject> column(int position) {
    auto c = std::make_shared<MemoryObject>(dbclient::type_code::kColumn);
    const std::string name = numbered("c", position);
    c->add("Name", name)
        .add("Position", std::int64_t{position})
        .add("DataType", std::string(position % 2 ? "INTEGER" : "TEXT"))
        .add("DataSize", dbclient::Null{})
        .add("Precision", dbclient::Null{})
        .add("Scale", dbclient::Null{})
        .add("IsNullable", position != 0)
        .add("DefaultValue", dbclient::Null{})
        .add("IsPrimaryKey", position == 0)
        .add("Collation", std::string("BINARY"));
    return c;
}

// Builds one table or view with its column list, named c0 upwards. The list is filled before it is
// attached, and ColumnCount comes from the same argument as the loop, so the two agree.
std::shared_ptr<MemoryObject> relation(int code, const std::string& name, int columns) {
    auto object = std::make_shared<MemoryObject>(code, "main", name);
    auto list = std::make_shared<MemoryObject>(dbclient::type_code::kColumnList);
    for (int i = 0; i < columns; ++i) list->add(numbered("c", i), column(i));
    object->add("ObjectName", name)
        .add("SchemaName", std::string("main"))
        .add("ColumnCount", std::int64_t{columns});
    object->add("ColumnList", std::shared_ptr<dbclient::MetadataObject>(list));
    // Tables and views differ only in these last two attributes. The view text names c0 to c2,
    // which matches the three columns wideSchema gives each view.
    if (code == dbclient::type_code::kTable)
        object->add("PrimaryKey", std::string("c0")).add("IsTemporary", false);
    else
        object->add("Definition", std::string("select c0, c1, c2 from t")).add("IsUpdatable", false);
    return object;
}

// With 10,000 tables and 500 views this makes 10,500 objects and 10,000 * 10 + 500 * 3 = 101,500
// columns.
std::shared_ptr<MemoryObject> wideSchema(int tables, int views) {
    auto schemaObject = std::make_shared<MemoryObject>(dbclient::type_code::kSchema, "main");
    auto objects = std::make_shared<MemoryObject>(dbclient::type_code::kObjectList);
    for (int t = 0; t < tables; ++t) {
        const std::string name = numbered("t", t);
        objects->add(
            name, std::shared_ptr<dbclient::MetadataObject>(relation(dbclient::type_code::kTable, name, 10)));
    }
    for (int v = 0; v < views; ++v) {
        const std::string name = numbered("v", v);
        objects->add(
            name, std::shared_ptr<dbclient::MetadataObject>(relation(dbclient::type_code::kView, name, 3)));
    }
    schemaObject->add("SchemaName", std::string("main")).add("ObjectCount", std::int64_t{tables + views});
    schemaObject->add("ObjectList", std::shared_ptr<dbclient::MetadataObject>(objects));
    return schemaObject;
}

void run(const char* name, bool batched) {
    const auto metadata = wideSchema(10000, 500);
    // Taken after the metadata is built and before the store and view exist. The peak never falls,
    // so the later figure includes this one, and the difference shows what the tree added.
    const double rssMetadata = bench::peakRssMb();

    // Declared before the view, so the view is destroyed first and never outlives its model.
    schema::NodeStore store;
    QTreeView view;
    view.setModel(&store);
    view.resize(600, 800);
    view.show();
    // Lets the empty window finish showing, so that work stays outside the timed part.
    QApplication::processEvents();

    bench::Stopwatch clock;
    const int root = store.addRoot("main");
    store.setImage(root, 1);
    store.setSelectedImage(root, 2);
    // The root is expanded before the walk, so the view has to follow its children as they are
    // added.
    view.expand(store.indexOf(root));
    if (batched) {
        // The batch lives in a block of its own and so has ended before the repaint and the clock
        // reading; its closing work is part of the time.
        const schema::NodeStore::Batch batch(store);
        Module1::AddMetadataNodes(store, metadata, root, 10);
    } else {
        Module1::AddMetadataNodes(store, metadata, root, 10);
    }
    // repaint draws at once and processEvents then handles what is queued, so the figure runs
    // until the tree is shown.
    view.viewport()->repaint();
    QApplication::processEvents();
    bench::report(name, "walk_shown_s", clock.seconds(), "s");
    bench::report(name, "nodes", store.nodeCount(), "nodes");
    bench::report(name, "peak_rss_mb", bench::peakRssMb(), "MB");
    bench::report(name, "metadata_rss_mb", rssMetadata, "MB");
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so this has to come first. A
    // platform already set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // One way per process, so each peak is its own.
    const bool perNode = argc > 1 && std::string(argv[1]) == "per_node";
    // Only the exact argument per_node turns batching off; no argument or another word runs the
    // batched way.
    run(perNode ? "tree.memory.per_node" : "tree.memory.batched", !perNode);
    return 0;
}
