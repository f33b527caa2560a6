#pragma once

#include "documents/MapFile.h"

#include <QList>
#include <vector>

class TLinkPaint;
class TMapForm;
class TTablePaint;

// A map file keeps the nodes the user gave the links; the links themselves come from the
// tables' constraints each time the map is built.

// Each link takes the nodes of the first record with its three names, converted from
// FileZoom to the zoom in force. With Boxes, only links whose two boxes are both in it take
// part. Records that match no link are ignored.
void RestoreLinkNodes(TMapForm& Form, const std::vector<mapfile::LinkRecord>& Records,
                      const QList<TTablePaint*>* Boxes, double FileZoom);

// The links that have nodes, in stacking order.
std::vector<mapfile::LinkRecord> LinkRecordsOf(const std::vector<TLinkPaint*>& Links);
