#ifndef ZEQ_IO_KZEQPIVOTREPLACEMENT_H
#define ZEQ_IO_KZEQPIVOTREPLACEMENT_H

#include "scene/kzeqnode.h"

namespace zeqsdk_400 {

class KZeqSdkManager;

// For a host without pre- and post-rotation: below and including node, every
// node with a pre-rotation gets a parent "<name>__Pre_" carrying it as its
// rotation (and the node's translation with its curves; the node's rotation
// offset keeps its pivot where it was). A post-rotation turns the node itself,
// which no other node can do for it: the node's rotation takes it in, keyed
// rotations sampled at frameRate over their keys' span. Every node stays where
// it was. True when node itself was replaced. Only pivot set 0 is read and
// written.
bool ReplacePivotExport(KZeqNode* node, KZeqNode::EPivotSet set, KZeqSdkManager& manager, double frameRate = 30.0);

// Folds such nodes back into the pre- and post-rotation of the node between
// them (a "<name>__Post_" child, as other writers make, carries the
// post-rotation above the node's children), below node (never node itself);
// the folded nodes are left detached.
// A node where nothing was folded gets pivot state 0 on both sets.
void ReplacePivotImport(KZeqNode* node, KZeqNode::EPivotSet set, KZeqSdkManager& manager);

}  // namespace zeqsdk_400

#endif
