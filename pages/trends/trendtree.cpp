/*
 * Keeps a check tree in step with the trend kinds a study offers and with its selection mask.
 * Rebuild and SyncTreeNode carry availability and mask into the nodes, while ToggleNode works the
 * other way and writes the new state into the mask. Leaf images come from the mask, and folder
 * images are worked out from their children. The m_quiet flag holds back OnChange while
 * SelectFirstCheckedFolder or Clear alters the tree.
 */
#include "pages/trends/trendtree.h"

#include <QTreeWidgetItem>

#include "widgets/controls/checktree.h"
#include "gui/hinttext.h"
#include "render/trend/trendkinds.h"
#include "study/reportitems/sumitems.h"

namespace {

// Group and kind numbers overlap, so a node's number has a meaning only together with the leaf
// flag.
constexpr int kDataRole = Qt::UserRole;
constexpr int kLeafRole = Qt::UserRole + 1;
constexpr int kMarkRole = Qt::UserRole + 2; // a folder that holds sub-folders

// The image of a parent from its children: 0 all unchecked, 1 all checked, 2 otherwise.
void FollowChildren(QTreeWidgetItem* parent)
{
    bool allChecked = true;
    bool allUnchecked = true;
    for (int i = 0; i < parent->childCount(); ++i) {
        const int image = TCheckTree::ItemImage(parent->child(i));
        allChecked = allChecked && image == ciChecked;
        allUnchecked = allUnchecked && image == ciUnchecked;
    }
    // The unchecked test goes first: a parent without children leaves both flags true and so ends
    // up unchecked. A partly checked child clears both flags and makes the parent partly checked.
    TCheckTree::SetItemImage(parent, allUnchecked ? ciUnchecked : allChecked ? ciChecked : ciPartlyChecked);
}

// Calls `visit` for the node and every node below it, in tree order, until it answers true.
bool Walk(QTreeWidgetItem* node, const std::function<bool(QTreeWidgetItem*)>& visit)
{
    if (visit(node))
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (Walk(node->child(i), visit))
            return true;
    return false;
}

QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, const std::function<bool(const QTreeWidgetItem*)>& match)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (match(parent->child(i)))
            return parent->child(i);
    return nullptr;
}

bool SameText(const QTreeWidgetItem* node, const QString& text)
{
    // Leaves are ruled out so that a leaf with the same text is not taken for a folder.
    return !TTrendTree::IsLeaf(node) && node->text(0).compare(text, Qt::CaseInsensitive) == 0;
}

} // namespace

TTrendTree::TTrendTree(TCheckTree& tree, TSumReportItems& selection)
    : m_tree(tree)
    , m_selection(selection)
{
    // The connection lasts as long as the tree and its handler uses this object, which therefore
    // has to be alive whenever the current node changes.
    QObject::connect(&m_tree, &QTreeWidget::currentItemChanged, &m_tree, [this](QTreeWidgetItem* current) {
        if (!m_quiet && OnChange)
            OnChange(current);
    });
}

int TTrendTree::NodeData(const QTreeWidgetItem* node)
{
    // A null node gives -1, which equals no group or kind.
    return node != nullptr ? node->data(0, kDataRole).toInt() : -1;
}

bool TTrendTree::IsLeaf(const QTreeWidgetItem* node)
{
    return node != nullptr && node->data(0, kLeafRole).toBool();
}

QTreeWidgetItem* TTrendTree::addNode(QTreeWidgetItem* parent, const QString& text, int data, bool leaf)
{
    auto* node = new QTreeWidgetItem(QStringList { text });
    node->setData(0, kDataRole, data);
    node->setData(0, kLeafRole, leaf);
    TCheckTree::SetItemImage(node, ciUnchecked);
    int at = 0;
    // A new node goes behind siblings with equal data: adding 3 to 1, 3, 5 puts it at index 2.
    while (at < parent->childCount() && NodeData(parent->child(at)) <= data)
        ++at;
    parent->insertChild(at, node);
    return node;
}

void TTrendTree::Rebuild(const TTrendAvailability& available)
{
    m_tree.setUpdatesEnabled(false);
    for (int kind = 0; kind < TrendKindCount; ++kind)
        SyncTreeNode(kind, available);
    // Removing a leaf does not touch its folder's image, so this pass over the remaining leaves
    // brings the folders up to date once all kinds are in place.
    RefreshTreeChecks();
    // A current node that is still there is kept; only a tree without one gets a selection.
    if (m_tree.currentItem() == nullptr)
        SelectFirstCheckedFolder();
    m_tree.setUpdatesEnabled(true);
}

void TTrendTree::SyncTreeNode(int kind, const TTrendAvailability& available)
{
    if (kind < 0 || kind >= TrendKindCount)
        return;
    const int group = KindGroup(kind);
    const QString& groupText = TrendGroupTexts()[static_cast<std::size_t>(group)];
    const QString folderText = ShortHint(groupText);
    const QString subText = LongHint(groupText);
    const bool kindAvailable = available.Kinds[static_cast<std::size_t>(kind)];
    const bool groupAvailable = available.Groups[static_cast<std::size_t>(group)];
    const QString leafText = LongHint(TrendKindNames()[static_cast<std::size_t>(kind)]);
    QTreeWidgetItem* root = m_tree.invisibleRootItem();

    QTreeWidgetItem* parent = root;
    // A group with an empty folder text has its leaves directly under the root, where only the
    // kind's own availability counts.
    if (!folderText.isEmpty()) {
        QTreeWidgetItem* folder = FindChild(root, [&](const QTreeWidgetItem* n) { return SameText(n, folderText); });
        QTreeWidgetItem* sub = nullptr;
        // Sub-folders are looked for only in a marked folder, so the mark must be set whenever one
        // is added; otherwise the next kind of the group would add it again.
        if (folder != nullptr && folder->data(0, kMarkRole).toBool())
            sub = FindChild(folder, [&](const QTreeWidgetItem* n) { return SameText(n, subText); });
        if (folder == nullptr) {
            if (!groupAvailable)
                return;
            folder = addNode(root, folderText, group, false);
            if (!subText.isEmpty()) {
                folder->setData(0, kMarkRole, true);
                sub = addNode(folder, subText, group, false);
            }
        } else if (!groupAvailable) {
            // Deleting the item also deletes the nodes below it and takes it out of the tree, so
            // there is no leaf left to handle.
            delete folder;
            return;
        } else if (sub == nullptr && !subText.isEmpty()) {
            sub = addNode(folder, subText, group, false);
            folder->setData(0, kMarkRole, true);
        }
        parent = sub != nullptr ? sub : folder;
    }
    // The leaf is matched by its kind, not its text.
    QTreeWidgetItem* leaf
        = FindChild(parent, [kind](const QTreeWidgetItem* n) { return IsLeaf(n) && NodeData(n) == kind; });
    if (leaf == nullptr && kindAvailable)
        leaf = addNode(parent, leafText, kind, true);
    else if (leaf != nullptr && !kindAvailable) {
        delete leaf;
        // The pointer is cleared so that the check below does not use the deleted node.
        leaf = nullptr;
    }
    // A leaf that was already there is set too, which picks up a mask changed since the last call.
    if (leaf != nullptr)
        SetNodeCheck(leaf, m_selection.IsTrendSelected(kind));
}

void TTrendTree::SetNodeCheck(QTreeWidgetItem* node, bool checked)
{
    if (node == nullptr)
        return;
    const int image = checked ? ciChecked : ciUnchecked;
    TCheckTree::SetItemImage(node, image);
    if (QTreeWidgetItem* parent = node->parent()) {
        // The parent is settled before the grandparent, because the latter reads the parent's
        // image. One checked and one unchecked leaf make the sub-folder partly checked, and that
        // makes the folder partly checked as well.
        FollowChildren(parent);
        if (QTreeWidgetItem* grand = parent->parent())
            FollowChildren(grand);
    }
    // Two levels down are enough for a folder, its sub-folders and their leaves.
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        TCheckTree::SetItemImage(child, image);
        for (int j = 0; j < child->childCount(); ++j)
            TCheckTree::SetItemImage(child->child(j), image);
    }
}

QTreeWidgetItem* TTrendTree::FindLeaf(int kind) const
{
    QTreeWidgetItem* found = nullptr;
    QTreeWidgetItem* root = m_tree.invisibleRootItem();
    // The loop ends at the first match, so later top-level nodes are not walked.
    for (int i = 0; i < root->childCount() && found == nullptr; ++i)
        Walk(root->child(i), [&](QTreeWidgetItem* n) {
            if (IsLeaf(n) && NodeData(n) == kind)
                found = n;
            return found != nullptr;
        });
    return found;
}

void TTrendTree::RefreshTreeChecks()
{
    for (int kind = 0; kind < TrendKindCount; ++kind)
        if (QTreeWidgetItem* leaf = FindLeaf(kind))
            SetNodeCheck(leaf, m_selection.IsTrendSelected(kind));
}

void TTrendTree::SelectFirstCheckedFolder()
{
    int lowest = 0;
    // The search goes by kind number, not by the order of the nodes in the tree.
    while (lowest < TrendKindCount && !m_selection.IsTrendSelected(lowest))
        ++lowest;
    if (lowest == TrendKindCount)
        return;
    QTreeWidgetItem* node = FindLeaf(lowest);
    if (node == nullptr)
        return;
    // The climb ends at a node without a parent: the outer folder, or the leaf itself when it
    // stands at the top level.
    while (node->parent() != nullptr)
        node = node->parent();
    // setCurrentItem emits the change signal before it returns, so the flag has to surround the
    // call.
    m_quiet = true;
    m_tree.setCurrentItem(node);
    m_quiet = false;
}

void TTrendTree::ToggleNode(QTreeWidgetItem* node)
{
    if (node == nullptr)
        return;
    // A partly checked folder becomes fully checked on the first toggle and unchecked on the next.
    const bool checked = TCheckTree::ItemImage(node) != ciChecked;
    SetNodeCheck(node, checked);
    // The visitor answers false throughout, so the walk reaches every leaf; folders are skipped
    // because their numbers are groups and would select unrelated kinds.
    Walk(node, [&](QTreeWidgetItem* n) {
        if (IsLeaf(n))
            m_selection.SelectTrend(NodeData(n), checked);
        return false;
    });
}

int TTrendTree::KindToShow(const QTreeWidgetItem* node) const
{
    if (node == nullptr)
        return -1;
    // A leaf gives its kind whether or not it is selected; the mask matters only for folders.
    if (IsLeaf(node))
        return NodeData(node);
    // Only leaves carry kinds: a sub-folder's data is its group, never a kind of its own.
    int kind = -1;
    // The cast only satisfies Walk's signature; the visitor changes nothing in the node.
    Walk(const_cast<QTreeWidgetItem*>(node), [&](QTreeWidgetItem* n) {
        if (IsLeaf(n) && m_selection.IsTrendSelected(NodeData(n)))
            kind = NodeData(n);
        return kind >= 0;
    });
    return kind;
}

void TTrendTree::Clear()
{
    m_quiet = true;
    m_tree.clear();
    m_quiet = false;
}
