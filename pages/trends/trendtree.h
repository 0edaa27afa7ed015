#pragma once

#include <functional>

#include <QString>

class QTreeWidgetItem;
class TCheckTree;
class TSumReportItems;
struct TTrendAvailability;

// The trends page's selection tree over a TCheckTree: folders and sub-folders by group, one leaf
// per available kind, each node's check image derived from the study's trend mask (0 unchecked,
// 1 checked, 2 partly checked). A toggle changes the mask; what follows (recomputing the trends,
// telling the main window) is the page's.
//
// Node data (Qt::UserRole): a folder's or sub-folder's group, a leaf's kind; siblings are kept in
// ascending order of data, so that the top level reads heart rate, RR, "Нарушения ритма",
// "Вариабельность", "Сегмент ST", "Характеристики QT", "Графики АД", and "Амплитуда T" (7) comes
// before the leaves 33-45. The tree and the mask are not owned.
class TTrendTree
{
public:
    TTrendTree(TCheckTree& tree, TSumReportItems& selection);

    // Makes the tree agree with the availability of every kind and group, sets every check image
    // from the mask and, when no node is current, selects the folder of the lowest selected kind.
    void Rebuild(const TTrendAvailability& available);
    // One kind: its folder and sub-folder are added or removed with its group, its leaf with the
    // kind, and the leaf's image follows the mask.
    void SyncTreeNode(int kind, const TTrendAvailability& available);
    // The images of the first leaf of every kind from the mask.
    void RefreshTreeChecks();
    // Makes current the top-level node holding the first leaf of the lowest selected kind (none
    // selected, or no leaf of it: nothing happens). Folders' data are groups and never match a
    // kind. OnChange does not fire.
    void SelectFirstCheckedFolder();
    // The toggle of a node: checked unless its image is 1, for it, its ancestors and descendants;
    // the mask follows for every leaf at or below it.
    void ToggleNode(QTreeWidgetItem* node);
    // The kind a selected node brings into view: a leaf's kind; for a folder the first selected
    // kind among its leaves and its sub-folders' leaves, in tree order; -1 when none.
    int KindToShow(const QTreeWidgetItem* node) const;
    // The first leaf (in tree order) of a kind; null when absent.
    QTreeWidgetItem* FindLeaf(int kind) const;
    // Empties and collapses the tree (a study opened or closed).
    void Clear();

    // Image of the node, its ancestors (each from its children) and its descendants (the node's).
    static void SetNodeCheck(QTreeWidgetItem* node, bool checked);
    static int NodeData(const QTreeWidgetItem* node);
    static bool IsLeaf(const QTreeWidgetItem* node);

    // Fired when the current node changes by the user; not while the tree selects on its own.
    std::function<void(QTreeWidgetItem* node)> OnChange;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text, int data, bool leaf);

    TCheckTree& m_tree;
    TSumReportItems& m_selection;
    bool m_quiet = false;
};
