// The node store as a model: numbering, structure, batches of inserts, pictures, in a real view.
#include "schema/node_store.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTreeView>

#include "dbclient/memory_metadata.h"
#include "failure/failure.h"
#include "schema/add_metadata_nodes.h"
#include "schema/node_branch.h"
#include "scripted_metadata.h"

namespace {

using schema::NodeStore;

// Exercises the node store as a Qt item model, from single nodes to whole branches joined in.
// Nodes are numbered from one in the order they are added, with 0 as the top level, and many
// checks read a node both by its number and by the index a view would use. A batch holds back the
// row signals until the outermost one ends, so the store can know nodes that its views do not.
// Branches collect nodes apart from the store and join it later. Pictures are solid colours, so a
// pixel tells which one was drawn.
QPixmap solid(Qt::GlobalColor colour) {
    QPixmap picture(16, 16);
    picture.fill(colour);
    return picture;
}

// Picture numbers follow the order of adding and start at one, so a node whose picture is still 0
// has none. The tests below rely on this order for their colours.
platform::ImageList pictures() {
    platform::ImageList list;
    list.add(solid(Qt::red));    // 1 closed folder
    list.add(solid(Qt::green));  // 2 open folder
    list.add(solid(Qt::blue));   // 3 document page
    return list;
}

QColor centre(const QIcon& icon, QIcon::Mode mode) {
    return icon.pixmap(QSize(16, 16), mode).toImage().pixelColor(8, 8);
}

// A store with a tester that aborts on any inconsistency the views would see.
struct CheckedStore {
    // Declared before the tester, which holds its address: members are built in this order and
    // destroyed in reverse, so the store outlives the tester.
    NodeStore store{pictures()};
    QAbstractItemModelTester tester{&store, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST(NodeStore, NumbersNodesFromOneAndPutsRootsAfterRoots) {
    CheckedStore checked;
    NodeStore& store = checked.store;
    EXPECT_EQ(store.addRoot("first"), 1);
    EXPECT_EQ(store.addChild(1, "a"), 2);
    EXPECT_EQ(store.addRoot("second"), 3);
    EXPECT_EQ(store.addChild(2, "a.1"), 4);
    EXPECT_EQ(store.addChild(1, "b"), 5);
    EXPECT_EQ(store.addRoot("  spaced  "), 6);

    EXPECT_EQ(store.nodeCount(), 6);
    // One count runs through all levels, so the numbers of the roots have gaps: 2 went to a child
    // of the first root, 4 and 5 to later children.
    EXPECT_EQ(store.childrenOf(0), (std::vector<std::int32_t>{1, 3, 6}));
    EXPECT_EQ(store.childrenOf(1), (std::vector<std::int32_t>{2, 5}));
    EXPECT_EQ(store.parentOf(4), 2);
    EXPECT_EQ(store.parentOf(3), 0);
    EXPECT_EQ(store.text(6), "  spaced  ");

    // What a view reads matches the numbering, both ways.
    ASSERT_EQ(store.rowCount(), 3);
    const QModelIndex second = store.index(1, 0);
    EXPECT_EQ(store.nodeOf(second), 3);
    EXPECT_EQ(store.data(second).toString(), "second");
    // Row 1 below row 0 of the top level is the second child of the first root, which is node 5.
    const QModelIndex b = store.index(1, 0, store.index(0, 0));
    EXPECT_EQ(store.nodeOf(b), 5);
    EXPECT_EQ(store.parent(b), store.indexOf(1));
    for (int node = 1; node <= store.nodeCount(); ++node) EXPECT_EQ(store.nodeOf(store.indexOf(node)), node);
    // The top level is no row, and Qt stands for it with an invalid index. 7 is one past the last
    // node.
    EXPECT_FALSE(store.indexOf(0).isValid());
    EXPECT_FALSE(store.indexOf(7).isValid());
}

TEST(NodeStore, UnknownNodesFailAndAddNothing) {
    NodeStore store;
    store.addRoot("only");
    // True only for a failure with the out of range number. A call that returns gives false, and
    // an exception of another type leaves the lambda and fails the test.
    const auto failsOutOfRange = [](auto&& call) {
        try {
            call();
            return false;
        } catch (const Failure& failure) {
            return failure.number == failures::kIndexOutOfRange;
        }
    };
    // 0 is a valid parent for childrenOf but not a node that can be changed or given children
    // here; roots have their own call. 2 is one past the only node.
    for (const int bad : {0, -1, 2}) {
        EXPECT_TRUE(failsOutOfRange([&] { store.addChild(bad, "x"); })) << bad;
        EXPECT_TRUE(failsOutOfRange([&] { store.setImage(bad, 1); })) << bad;
        EXPECT_TRUE(failsOutOfRange([&] { store.setSelectedImage(bad, 1); })) << bad;
        EXPECT_TRUE(failsOutOfRange([&] { store.text(bad); })) << bad;
    }
    for (const int picture : {-1, 256}) {
        EXPECT_TRUE(failsOutOfRange([&] { store.setImage(1, picture); })) << picture;
        EXPECT_TRUE(failsOutOfRange([&] { store.setSelectedImage(1, picture); })) << picture;
    }
    // The refused calls changed nothing: the picture is still 0 and no child was added.
    EXPECT_EQ(store.image(1), 0);
    EXPECT_EQ(store.nodeCount(), 1);
    EXPECT_EQ(store.rowCount(store.indexOf(1)), 0);
}

TEST(NodeStore, TextsKeepEveryByte) {
    NodeStore store;
    // The longest texts run over the store's blocks of text.
    const std::vector<std::string> texts = {
        "", "Comment   ", "Zeile   Größe", std::string(5000, 'x'), "a", std::string(3'000'000, 'y') + "end",
        "after", std::string(600'000, 'p'),
        // With its length this fills a block of 2^20 units to the end.
        std::string(1'048'574, 'q'), "next block", "ü" + std::string(700'000, 'r')};
    // All texts go in before the first is read, so one that overwrote an earlier text would be
    // noticed. The text of q's has 1,048,574 characters and a block 1,048,576 units, which leaves
    // two units for its length.
    for (const auto& text : texts) store.addRoot(text);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int node = static_cast<int>(i) + 1;
        EXPECT_EQ(store.text(node), texts[i]);
        EXPECT_EQ(store.data(store.indexOf(node)).toString().toStdString(), texts[i]);
    }
}

TEST(NodeStore, ChildrenOfEqualParentsKeepTheirOwnTexts) {
    // Each row under equal parents gets the text it was given, like or unlike the row before it.
    NodeStore store;
    const std::vector<std::vector<std::string>> tables = {{"Name   a", "Größe   1", "IsNullable   True"},
                                                          {"Name   b", "Größe   2", "IsNullable   True"},
                                                          {"Name   a", "Größe   1", "IsNullable   False"}};
    std::vector<std::pair<int, std::string>> added;
    for (const auto& texts : tables) {
        // Every group gets a root and a column with the same texts as the others, so only the node
        // numbers tell the parents apart.
        const int column = store.addChild(store.addRoot("t"), "c0   (Column)");
        for (const auto& text : texts) added.emplace_back(store.addChild(column, text), text);
    }
    // Read only after all groups are in. The third repeats two texts of the first and then
    // differs, so a store that went on copying the earlier group would give True for its last row.
    for (const auto& [node, text] : added) EXPECT_EQ(store.text(node), text) << node;
}

TEST(NodeStore, ChildAddedByItsKeyGetsTheTextKeptUnderIt) {
    CheckedStore checked;
    NodeStore& store = checked.store;
    QTreeView view;
    view.setModel(&store);
    const dbclient::AttributeKey key{5, 9};
    const int root = store.addRoot("root");
    view.expandAll();

    // A result of 0 means that no text is kept under the key and nothing was added. The caller
    // then has to supply the text with addChildKeyed.
    EXPECT_EQ(store.addChildKnown(root, key), 0);
    EXPECT_EQ(store.addChildKnown(root, {}), 0);
    EXPECT_EQ(store.nodeCount(), 1);
    const int first = store.addChildKeyed(root, "Größe   1", key);
    // With an empty key the child is added as usual, but its text cannot be found by key
    // afterwards.
    store.addChildKeyed(root, "no key", {});
    // Only the whole key finds the text: not the empty key, nor one that differs in one word.
    EXPECT_EQ(store.addChildKnown(root, {}), 0);
    EXPECT_EQ(store.addChildKnown(root, {5, 8}), 0);
    EXPECT_EQ(store.addChildKnown(root, {4, 9}), 0);

    // Attached after the setup, so it counts just the root and the known child added next.
    QSignalSpy inserted(&store, &QAbstractItemModel::rowsInserted);
    const int other = store.addRoot("other");
    const int known = store.addChildKnown(other, key);
    ASSERT_EQ(known, other + 1);
    EXPECT_EQ(store.text(known), "Größe   1");
    EXPECT_EQ(store.parentOf(known), other);
    // The known child took its text from the first one but went under its own parent, so this list
    // is unchanged.
    EXPECT_EQ(store.childrenOf(root), (std::vector<std::int32_t>{first, first + 1}));
    EXPECT_EQ(inserted.count(), 2) << "the views hear of a known child as of any other";
    EXPECT_EQ(store.data(store.index(0, 0, store.indexOf(other))).toString(), "Größe   1");
    {
        const NodeStore::Batch batch(store);
        store.addChildKnown(other, key);
    }
    EXPECT_EQ(store.rowCount(store.indexOf(other)), 2);

    try {
        // The key is known and the parent is one past the last node, so the failure shows that a
        // text found by key does not skip the check of the parent.
        store.addChildKnown(store.nodeCount() + 1, key);
        ADD_FAILURE() << "a known key made a child of an unknown node";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, failures::kIndexOutOfRange);
    }
}

TEST(NodeStore, BatchShowsNewRowsOncePerExistingParent) {
    CheckedStore checked;
    NodeStore& store = checked.store;
    QTreeView view;
    view.setModel(&store);
    const int root = store.addRoot("root");
    const int other = store.addRoot("other");
    // Gives this parent a row that the views already know, so the row added in the batch must be
    // reported as row 1 and not as row 0.
    store.addChild(other, "before");
    view.expandAll();

    QSignalSpy inserted(&store, &QAbstractItemModel::rowsInserted);
    {
        const NodeStore::Batch batch(store);
        const int list = store.addChild(root, "list");
        store.setImage(list, 1);
        for (int i = 0; i < 50; ++i) store.setImage(store.addChild(list, "item " + std::to_string(i)), 3);
        store.addChild(other, "after");
        const int late = store.addRoot("late");
        store.addChild(late, "late child");
        {
            // The end of this inner batch must not release the signals, as the outer one is still
            // open.
            const NodeStore::Batch inner(store);
            store.addChild(root, "second list");
        }
        // Nothing reaches the views until the outermost batch ends.
        EXPECT_EQ(inserted.count(), 0);
        // During a batch the row counts stay at what the views were last told, while childrenOf
        // already includes the waiting nodes.
        EXPECT_EQ(store.rowCount(store.indexOf(root)), 0);
        EXPECT_EQ(store.rowCount(store.indexOf(other)), 1);
        EXPECT_EQ(store.rowCount(), 2);
        EXPECT_EQ(store.childrenOf(root).size(), 2u);
    }
    // The 50 items and the late child cause no signal of their own, because their parents are new
    // as well and the views find them there when they ask.
    ASSERT_EQ(inserted.count(), 3);  // under root, under other, at the top level
    // Turns the arguments of one signal into parent node, first row and last row. The invalid
    // index of the top level becomes node 0.
    const auto range = [&](int signal) {
        const auto arguments = inserted.at(signal);
        return std::make_tuple(store.nodeOf(arguments.at(0).value<QModelIndex>()), arguments.at(1).toInt(),
                               arguments.at(2).toInt());
    };
    // list and second list arrive as one range, rows 0 to 1, although other nodes were added
    // between them.
    EXPECT_EQ(range(0), std::make_tuple(root, 0, 1));
    EXPECT_EQ(range(1), std::make_tuple(other, 1, 1));
    EXPECT_EQ(range(2), std::make_tuple(0, 2, 2));

    const QModelIndex list = store.index(0, 0, store.indexOf(root));
    EXPECT_EQ(store.rowCount(list), 50);
    EXPECT_EQ(store.data(store.index(49, 0, list)).toString(), "item 49");
    EXPECT_EQ(store.rowCount(store.index(2, 0)), 1);

    // The expanded view picks the rows up: they get a place on screen.
    view.resize(300, 2000);
    view.expand(list);
    // A view gives an empty rectangle for a row it has not laid out, so a valid one shows that it
    // took the new rows in.
    EXPECT_TRUE(view.visualRect(store.index(3, 0, list)).isValid());
}

TEST(NodeStore, WalkIntoTheStoreAgreesWithTheRecordingTree) {
    using namespace schematest;
    const auto metadata =
        obj(21, {val("SchemaName", std::string("main")),
                 sub("ObjectList", obj(22, {sub("EMP", obj(1, {val("ObjectName", std::string("EMP")),
                                                               sub("Columns", failingCount(obj(4)))})),
                                            sub("V", obj(2, {val("ObjectName", std::string("V"))}))}))});
    // The same metadata is walked twice, into this plain recorder and into the store, so the
    // recorder's nodes serve as the expected result.
    RecordingTree recorded;
    const int recordedRoot = recorded.addRoot("main");
    Module1::AddMetadataNodes(recorded, metadata, recordedRoot, 10);

    CheckedStore checked;
    NodeStore& store = checked.store;
    const int root = store.addRoot("main");
    {
        // Only the store's walk runs in a batch, which may change when the views hear of nodes but
        // not which nodes there are.
        const NodeStore::Batch batch(store);
        Module1::AddMetadataNodes(store, metadata, root, 10);
    }
    ASSERT_EQ(store.nodeCount(), recorded.count());
    // Both trees number their nodes from one in the order of adding, so equal numbers must stand
    // for the same node.
    for (int node = 1; node <= store.nodeCount(); ++node) {
        EXPECT_EQ(store.text(node), recorded.node(node).text);
        EXPECT_EQ(store.parentOf(node), recorded.node(node).parent);
        EXPECT_EQ(store.image(node), recorded.node(node).image);
        EXPECT_EQ(store.selectedImage(node), recorded.node(node).selectedImage);
    }
}

TEST(NodeStore, WalkGoesOnPastSixteenBitIndexes) {
    // 40,000 columns under one list: attribute and node indexes past 32,767 must not end the walk.
    auto columns = std::make_shared<dbclient::MemoryObject>(dbclient::type_code::kColumnList);
    for (int i = 0; i < 40000; ++i) {
        std::string name = "c";  // appended, as GCC 12 warns falsely about operator+ here
        name += std::to_string(i);
        columns->add(std::move(name), std::int64_t{i});
    }
    NodeStore store;
    const int root = store.addRoot("wide");
    EXPECT_TRUE(Module1::AddMetadataNodes(store, columns, root, 10));
    ASSERT_EQ(store.nodeCount(), 40001);
    // The root is node 1 and c0 is node 2, so column i is node i + 2: c32767 is node 32769.
    EXPECT_EQ(store.text(32769), "c32767   32767");
    EXPECT_EQ(store.text(32770), "c32768   32768");
    EXPECT_EQ(store.text(40001), "c39999   39999");
    EXPECT_EQ(store.rowCount(store.indexOf(root)), 40000);
}

TEST(NodeStore, DecorationShowsTheSelectedPictureWhileSelected) {
    NodeStore store(pictures());
    const int folder = store.addRoot("folder");
    store.setImage(folder, 1);
    store.setSelectedImage(folder, 2);
    const int page = store.addChild(folder, "page");
    store.setImage(page, 3);
    const int error = store.addChild(folder, "error");

    struct Case {
        int node;
        QColor normal, selected;
    };
    // The page never got a selected picture, so it stays blue in both modes, while the folder
    // turns from red to green.
    for (const Case& c : {Case{folder, Qt::red, Qt::green}, Case{page, Qt::blue, Qt::blue}}) {
        const QVariant decoration = store.data(store.indexOf(c.node), Qt::DecorationRole);
        ASSERT_TRUE(decoration.canConvert<QIcon>()) << c.node;
        const QIcon icon = decoration.value<QIcon>();
        EXPECT_EQ(centre(icon, QIcon::Normal), c.normal) << c.node;
        EXPECT_EQ(centre(icon, QIcon::Selected), c.selected) << c.node;
    }
    EXPECT_FALSE(store.data(store.indexOf(error), Qt::DecorationRole).isValid());

    // Pictures given later reach nodes that already exist.
    NodeStore late;
    const int node = late.addRoot("late");
    late.setImage(node, 3);
    // The node keeps its picture number even though there is no list yet to look it up in.
    EXPECT_FALSE(late.data(late.indexOf(node), Qt::DecorationRole).isValid());
    // The number is looked up when a view asks for the decoration, so the node needs no further
    // call to get its picture.
    late.setImageList(pictures());
    EXPECT_EQ(centre(late.data(late.indexOf(node), Qt::DecorationRole).value<QIcon>(), QIcon::Normal),
              QColor(Qt::blue));
}

// The bottom and right of a QRect are its last row and column, not one past them, so both loops
// include them. Only pixels of exactly this colour count.
int countPixels(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++count;
    return count;
}

TEST(NodeStore, ViewDrawsTheOpenFolderForTheSelectedNode) {
    NodeStore store(pictures());
    for (const char* name : {"one", "two"}) {
        const int node = store.addRoot(name);
        store.setImage(node, 1);
        store.setSelectedImage(node, 2);
    }
    QTreeView view;
    view.setModel(&store);
    view.setIconSize(QSize(16, 16));
    view.resize(300, 200);
    view.show();
    // Making the second node current also selects it, which leaves the first as the unselected one
    // to compare with.
    view.setCurrentIndex(store.indexOf(2));
    // Lets the view do its waiting layout and painting before its picture is taken.
    QApplication::processEvents();

    const QImage shot = view.viewport()->grab().toImage();
    // Cut to the picture, so that no pixel outside it is asked for.
    const QRect one = view.visualRect(store.indexOf(1)).intersected(shot.rect());
    const QRect two = view.visualRect(store.indexOf(2)).intersected(shot.rect());
    // A whole icon has 16 by 16, or 256, pixels. Asking for more than 100 leaves room for a partly
    // covered one, while the other colour must not appear at all.
    EXPECT_GT(countPixels(shot, one, Qt::red), 100);
    EXPECT_EQ(countPixels(shot, one, Qt::green), 0);
    EXPECT_GT(countPixels(shot, two, Qt::green), 100);
    EXPECT_EQ(countPixels(shot, two, Qt::red), 0);
}

}  // namespace

namespace joining {

// A branch as a walk in parts fills one: nested nodes, pictures, an object, a shared short text, and
// one text too long for a block of the store's texts.
std::unique_ptr<schema::TreeTarget> filledBranch(const NodeStore& store, const std::string& tag,
                                                 const std::string& longText) {
    // A branch counts its own nodes from one and uses 0 for the place where it will be joined, so
    // its top nodes are added as children of 0. This one holds five nodes, two of them at the top.
    auto branch = store.branch();
    const int table = branch->addChild(0, tag + "   (Table)");
    branch->setImage(table, 1);
    branch->setSelectedImage(table, 2);
    branch->setObject(table, "main", tag);
    const int columns = branch->addChild(table, "Columns   (Column List)");
    branch->setImage(branch->addChild(columns, "IsNullable   True"), 3);
    branch->setImage(branch->addChild(columns, longText), 3);
    branch->addChild(0, tag + " error");
    return branch;
}

}  // namespace joining

TEST(NodeStore, JoinedBranchesReadAsNodesAddedInPlace) {
    CheckedStore checked;
    NodeStore& store = checked.store;
    QTreeView view;
    view.setModel(&store);
    const int root = store.addRoot("root");
    const int before = store.addChild(root, "IsNullable   True");
    store.setImage(before, 3);
    // 2^21 characters are twice a block of 2^20 units. The branch's text and the store's own use
    // different letters, so a mix-up of the two would show.
    const std::string longText(std::size_t{1} << 21, 'x');
    const std::string ownLongText(std::size_t{1} << 21, 'o');
    store.addChild(before, ownLongText);
    view.expandAll();

    auto first = joining::filledBranch(store, "t1", longText);
    auto second = joining::filledBranch(store, "t2", "short");
    auto empty = store.branch();
    QSignalSpy inserted(&store, &QAbstractItemModel::rowsInserted);

    // Outside a batch the views hear of a part's top nodes at once; an empty part tells them nothing.
    store.join(root, *first);
    store.join(root, *empty);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(store.nodeOf(inserted.at(0).at(0).value<QModelIndex>()), root);
    // Row 0 is the child added earlier, so the two top nodes of the branch become rows 1 and 2.
    // The nodes below them are not reported separately.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    // Inside one they hear of it with the rest of the batch.
    {
        const NodeStore::Batch batch(store);
        // This parent is new in the same batch, so the branch joined below it brings no signal of
        // its own and the batch adds just one, for late.
        const int late = store.addChild(root, "late");
        store.join(late, *second);
        store.addChild(late, "after the part");
        EXPECT_EQ(inserted.count(), 1);
    }
    ASSERT_EQ(inserted.count(), 2);

    // Every node in the order a walk would have added them, numbered on from the store's own.
    const auto textsUnder = [&](int parent) {
        std::vector<std::string> texts;
        for (const int child : store.childrenOf(parent)) texts.push_back(store.text(child));
        return texts;
    };
    // Three nodes of the store's own, five from the first branch, late, five from the second
    // branch, and the node added after it.
    EXPECT_EQ(store.nodeCount(), 3 + 5 + 1 + 5 + 1);
    EXPECT_EQ(store.text(store.childrenOf(before)[0]), ownLongText);
    EXPECT_EQ(textsUnder(root),
              (std::vector<std::string>{"IsNullable   True", "t1   (Table)", "t1 error", "late"}));
    const int t1 = store.childrenOf(root)[1];
    // The store had three nodes before the join, so node 1 of the branch became node 4.
    EXPECT_EQ(t1, 4);
    EXPECT_EQ(store.parentOf(t1), root);
    EXPECT_EQ(store.image(t1), 1);
    EXPECT_EQ(store.selectedImage(t1), 2);
    EXPECT_EQ(store.objectOf(t1), (schema::TreeObject{"main", "t1"}));
    const int columns = store.childrenOf(t1)[0];
    EXPECT_EQ(textsUnder(columns), (std::vector<std::string>{"IsNullable   True", longText}));
    EXPECT_EQ(store.image(store.childrenOf(columns)[1]), 3);
    const int late = store.childrenOf(root)[3];
    EXPECT_EQ(textsUnder(late), (std::vector<std::string>{"t2   (Table)", "t2 error", "after the part"}));
    const int t2 = store.childrenOf(late)[0];
    EXPECT_EQ(store.objectOf(t2), (schema::TreeObject{"main", "t2"}));
    // The error node was never given an object, and the join does not pass on that of its
    // neighbour.
    EXPECT_EQ(store.objectOf(store.childrenOf(late)[1]), std::nullopt);
    EXPECT_EQ(textsUnder(store.childrenOf(t2)[0]), (std::vector<std::string>{"IsNullable   True", "short"}));
    EXPECT_TRUE(first->addChild(0, "x") > 0);  // an emptied branch starts again from nothing

    // The model answers for them as for any node, and texts stored afterwards are stored whole.
    const QModelIndex t1Index = store.index(1, 0, store.indexOf(root));
    EXPECT_EQ(store.nodeOf(t1Index), t1);
    EXPECT_EQ(store.rowCount(t1Index), 1);
    // Follows rows only, from t1 to its columns and on to the second child. The text is plain
    // ASCII, so its QString length equals its length in bytes.
    EXPECT_EQ(store.data(store.index(1, 0, store.index(0, 0, t1Index))).toString().size(),
              static_cast<qsizetype>(longText.size()));
    EXPECT_EQ(store.text(store.addChild(t2, "stored after the join")), "stored after the join");
    view.expandAll();
    EXPECT_TRUE(view.visualRect(store.indexOf(t2)).isValid());
}

TEST(NodeStore, JoinTakesOnlyItsOwnBranches) {
    NodeStore store;
    NodeStore other;
    const int root = store.addRoot("root");
    auto foreign = std::make_unique<schema::NodeBranch>();
    foreign->addChild(0, "a");
    schematest::RecordingTree recording;
    // The target is a tree but not a branch, so the store refuses to join it.
    EXPECT_THROW(store.join(root, recording), Failure);
    EXPECT_THROW(recording.join(0, *foreign), Failure);  // a tree without branches joins none
    // Here the branch is of the right kind and the parent is the mistake, as the store has no node
    // 99.
    EXPECT_THROW(store.join(99, *other.branch()), Failure);
    store.join(root, *foreign);  // a branch of this kind joins, whichever store made it
    // One child: the join that worked added it, and the refused ones left nothing behind.
    EXPECT_EQ(store.childrenOf(root).size(), 1u);
    // A branch has no top level of its own, so it refuses roots; its top nodes are added as
    // children of 0.
    EXPECT_THROW(foreign->addRoot("top"), Failure);
    // In a branch 0 is only the place to join at, not a node, so it cannot have a picture.
    EXPECT_THROW(foreign->setImage(0, 1), Failure);
}
