/*
 * Builds, finds, moves and frees the links between table boxes. The dependent box creates a link
 * and lists it first; the master box picks it up from there later, so CreateLinks must have run on
 * the dependent boxes before ConnectLinks runs on their masters. Both lists hold plain pointers to
 * the same link, and whoever deletes one must take it out of both. FindEnd ties a link to its
 * bracket by constraint name and the other table's name, and both creation and later moves rely on
 * it.
 */
#include "diagram/LinkPaint.h"
#include "diagram/MapHost.h"
#include "diagram/MapMetrics.h"
#include "diagram/TablePaint.h"
#include "platform/Canvas.h"
#include "platform/ScrollBox.h"

#include <algorithm>
#include <climits>

using platform::TPoint;

namespace {

// Taking the array by reference keeps its size in the type, so one template serves name fields of
// any length.
template <std::size_t N> QString Text(const char (&Name)[N]) {
    return QString::fromStdString(engine::NameOf(Name));
}

template <std::size_t N> QString Upper(const char (&Name)[N]) {
    return Text(Name).toUpper();
}

} // namespace

// GetLeft and GetTop are relative to the visible part of the map: a box at -20 with the map
// scrolled by 150 lies at 130 on the surface.
TPoint TTablePaint::SurfaceOrigin() const {
    return {GetLeft() + FHost.HorzScrollPosition(), GetTop() + FHost.VertScrollPosition()};
}

TTablePaint* TTablePaint::BoxWithKey(const QString& Key) const {
    platform::TScrollBox* Map = Parent();
    if (!Map)
        return nullptr;
    // Only the wanted key needs upper-casing here, since each box keeps its own key in that form.
    const QString Wanted = Key.toUpper();
    for (int I = 0; I < Map->ControlCount(); ++I)
        if (auto* Box = dynamic_cast<TTablePaint*>(Map->Controls(I)))
            if (Box->FUpperTableKey == Wanted)
                return Box;
    return nullptr;
}

TLinkPaint* TTablePaint::AddLink(TTablePaint* Master, TTablePaint* Dependent,
                                 const TPoint& MasterPoint, const TPoint& DependentPoint,
                                 const QString& ConstraintName, const QString& DependentName,
                                 const QString& MasterName) {
    // The start is the dependent end and the end is the master end, as UpdateLinkPoints also
    // assumes. Call this on the dependent box, because the link goes into this box's list alone.
    // Nothing checks for an existing link, so running CreateLinks again without FreeLinks adds a
    // second one for the same constraint.
    auto* Link = new TLinkPaint(FHost, Parent());
    Link->Identify(Master, Dependent, ConstraintName, DependentName, MasterName);
    Link->SetStart(DependentPoint);
    Link->SetEnd(MasterPoint);
    Link->Show();
    FLinksAsDependent.append(Link);
    return Link;
}

void TTablePaint::AddMasterLink(TLinkPaint* Link) {
    if (!FLinksAsMaster.contains(Link))
        FLinksAsMaster.append(Link);
}

void TTablePaint::DetachLink(TLinkPaint* Link) {
    FLinksAsDependent.removeAll(Link);
    FLinksAsMaster.removeAll(Link);
}

// A link to the box itself is in both lists: taken out of the second as it is freed from the
// first, so that it is freed once.
void TTablePaint::FreeLinks() {
    // The link leaves this list before it is deleted, so the list holds no freed pointer at any
    // time and the loop ends.
    while (!FLinksAsDependent.isEmpty()) {
        TLinkPaint* Link = FLinksAsDependent.takeFirst();
        if (TTablePaint* Master = Link->MasterBox())
            Master->FLinksAsMaster.removeOne(Link);
        delete Link;
    }
    // Links of the box to itself are gone by now; what remains was made by other boxes, whose
    // lists must drop it too.
    while (!FLinksAsMaster.isEmpty()) {
        TLinkPaint* Link = FLinksAsMaster.takeFirst();
        if (TTablePaint* Dependent = Link->DependentBox())
            Dependent->FLinksAsDependent.removeOne(Link);
        delete Link;
    }
}

void TTablePaint::CreateLinks() {
    for (const engine::RINTDesc& D : FRefIntegrities) {
        if (D.eType != engine::rintDEPENDENT)
            continue;
        const QString MasterKey = Text(D.szTblName);
        TTablePaint* Master = BoxWithKey(MasterKey);
        if (!Master)
            continue;
        const QString Name = Text(D.szRintName);
        int Index = 0;
        TPoint Pm;
        TPoint Pd;
        // Both boxes must report the constraint and name each other in it. Each point is in its
        // own box's coordinates, so each gets its own box's surface origin added.
        if (Master->FindMasterEnd(Name, Index, Pm, FTableKey) &&
            FindDependentEnd(Name, Index, Pd, MasterKey))
            AddLink(Master, this, Pm + Master->SurfaceOrigin(), Pd + SurfaceOrigin(), Name,
                    FTableKey, Master->FTableKey);
    }
}

void TTablePaint::ConnectLinks() {
    for (const engine::RINTDesc& D : FRefIntegrities) {
        if (D.eType != engine::rintMASTER)
            continue;
        TTablePaint* Dependent = BoxWithKey(Text(D.szTblName));
        const QString Name = Text(D.szRintName);
        int Index = 0;
        TPoint P;
        // Also skips a master-side constraint whose dependent table has no box on the map.
        if (!Dependent || !Dependent->FindDependentEnd(Name, Index, P, FTableKey))
            continue;
        const QString UpperName = Name.toUpper();
        // The constraint name alone does not decide, as the dependent box may have a link of the
        // same name to another master.
        for (TLinkPaint* Link : Dependent->FLinksAsDependent)
            if (Link->MasterBox() == this && Link->ConstraintName().toUpper() == UpperName) {
                AddMasterLink(Link);
                break;
            }
    }
}

bool TTablePaint::FindMasterEnd(const QString& ConstraintName, int& Index, TPoint& P,
                                const QString& OtherName) const {
    return FindEnd(engine::rintMASTER, ConstraintName, Index, P, OtherName);
}

bool TTablePaint::FindDependentEnd(const QString& ConstraintName, int& Index, TPoint& P,
                                   const QString& OtherName) const {
    return FindEnd(engine::rintDEPENDENT, ConstraintName, Index, P, OtherName);
}

bool TTablePaint::FindEnd(engine::RINTType Side, const QString& ConstraintName, int& Index,
                          TPoint& P, const QString& OtherName) const {
    const QString Name = ConstraintName.toUpper();
    const QString Other = OtherName.toUpper();
    int K = 0;
    const engine::RINTDesc* Match = nullptr;
    for (const engine::RINTDesc& D : FRefIntegrities) {
        if (D.eType != Side)
            continue;
        // Counts each constraint of this side, matching or not, so that K is the bracket's column
        // number as DrawBrackets assigns it.
        ++K;
        if (Upper(D.szRintName) == Name && Upper(D.szTblName) == Other) {
            Match = &D;
            break;
        }
    }
    // Set even when the search fails: with two constraints on this side it is then 1, with none it
    // is -1. Use it only after a true result.
    Index = K - 1;
    const int Count =
        Match ? std::min<int>(Match->iFldCount, static_cast<int>(engine::DBIMAXFLDSINKEY)) : 0;
    if (Count == 0)
        return false;
    // These two must equal the column width and LineUnit used for drawing, or links end beside
    // their brackets.
    const int Col = Round(ZoomFactor * BaseFontSize);
    const int U = Round(ZoomFactor * BaseUnit);
    int MinY = INT_MAX;
    int MaxY = INT_MIN;
    for (int J = 0; J < Count; ++J) {
        // With U = 4, fields 1 and 3 have their middles at 18 and 42, which puts the link at 18 +
        // 12 = 30.
        const int Middle = Round(3 * U / 2.0) + 3 * U * Match->aiThisTabFld[J];
        MinY = std::min(MinY, Middle);
        MaxY = std::max(MaxY, Middle);
    }
    P.y = MinY + Round((MaxY - MinY) * 0.5);
    // Columns count outwards from the body: with a left margin of 16 and Col = 8, the first master
    // bracket ends at x 8 and the second at 0.
    P.x = Side == engine::rintMASTER ? FLeftMargin - Round(Col * K)
                                     : GetWidth() - FRightMargin + Round(Col * K);
    return true;
}

// The grid snaps the ends only while the box's drag feedback is shown, as its outline is
// snapped; a box that lies off the grid otherwise keeps its links on its brackets.
void TTablePaint::UpdateLinkPoints() {
    TPoint Base = SurfaceOrigin();
    if (FHost.SnapToGridChecked() && (FDragging || !FLinksShown)) {
        if (FHost.SnapStepX() > 0)
            Base.x = Base.x / FHost.SnapStepX() * FHost.SnapStepX();
        if (FHost.SnapStepY() > 0)
            Base.y = Base.y / FHost.SnapStepY() * FHost.SnapStepY();
    }
    int Index = 0;
    TPoint P;
    for (TLinkPaint* Link : FLinksAsDependent) {
        const bool HasStart =
            FindDependentEnd(Link->ConstraintName(), Index, P, Link->MasterName());
        // P has no meaning after a failed search, so the link then keeps the start it had.
        const TPoint Start = HasStart ? P + Base : Link->Start();
        // Both ends of a link to the box itself move at once, so that its old line is kept.
        if (Link->MasterBox() == this) {
            const TPoint End =
                FindMasterEnd(Link->ConstraintName(), Index, P, Link->DependentName())
                    ? P + Base
                    : Link->End();
            Link->SetEnds(Start, End);
        } else if (HasStart) {
            // Only the end at this box moves; the other belongs to the master box.
            Link->SetStart(Start);
        }
    }
    // Links to the box itself were moved at both ends above and are passed over here.
    for (TLinkPaint* Link : FLinksAsMaster)
        if (Link->DependentBox() != this &&
            FindMasterEnd(Link->ConstraintName(), Index, P, Link->DependentName()))
            Link->SetEnd(P + Base);
}

QList<TLinkPaint*> TTablePaint::OwnLinks() const {
    QList<TLinkPaint*> Links = FLinksAsDependent;
    // A link to the box itself must appear once: drawn twice in inverted mode it would erase
    // itself.
    for (TLinkPaint* Link : FLinksAsMaster)
        if (!Links.contains(Link))
            Links.append(Link);
    return Links;
}

void TTablePaint::DrawLinkFeedback() {
    // The new ends must be set first, since the loop then inverts the old line to remove it and
    // paints the link at its new place.
    UpdateLinkPoints();
    platform::TCanvas& S = FHost.SurfaceCanvas();
    S.Pen.Mode = platform::pmNot;
    for (TLinkPaint* Link : OwnLinks())
        if (Link->Visible()) {
            Link->DrawOldLine();
            Link->Paint();
        }
    S.Pen.Mode = platform::pmCopy;
}
