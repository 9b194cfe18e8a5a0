/*
 * Runs host modeling commands on polygon objects through one private helper, Command. Command
 * sends the command in the document held by parameters and, on success, marks the object changed
 * and queues an event. WeldPoints, ApplyPhong, RunNormalsCommand and RefreshNormals are single
 * steps that callers use directly. Run walks a tree depth first, children before their parent,
 * optimising each polygon object. It shows progress and checks for cancelling every ten objects,
 * with total and done shared across the walk.
 */
#include "KIRVO_import_c4d_Optimize.h"

#include "c4d_basedocument.h"
#include "c4d_polygonobject.h"
#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"

namespace {

constexpr Int32 IDS_STATUS_OPTIMIZE = 10907;

} // namespace

Optimize::Optimize(Parameters* aParameters) : parameters(aParameters)
{
}

// If the command fails, the object gets no change message and no event is added.
Bool Optimize::Command(Int32 command, BaseObject* op, BaseContainer* bc)
{
	ModelingCommandData md;
	md.doc = parameters->document;
	md.op = op;
	md.bc = bc;
	if (!SendModelingCommand(command, md))
		return false;
	op->Message(MSG_CHANGE);
	EventAdd();
	return true;
}

Bool Optimize::WeldPoints(BaseObject* op, Bool fixedValues)
{
	BaseContainer bc;
	// Fixed mode welds identical points and removes unused ones, with zero tolerance, and leaves
	// polygons alone, whatever the user chose.
	if (fixedValues)
	{
		bc.SetBool(MDATA_OPTIMIZE_POINTS, true);
		bc.SetBool(MDATA_OPTIMIZE_UNUSEDPOINTS, true);
		bc.SetBool(MDATA_OPTIMIZE_POLYGONS, false);
		bc.SetFloat(MDATA_OPTIMIZE_TOLERANCE, 0.0);
	}
	else
	{
		bc.SetBool(MDATA_OPTIMIZE_POINTS, parameters->option12504);
		bc.SetBool(MDATA_OPTIMIZE_UNUSEDPOINTS, parameters->option12503);
		bc.SetBool(MDATA_OPTIMIZE_POLYGONS, parameters->option12502);
		bc.SetFloat(MDATA_OPTIMIZE_TOLERANCE, parameters->tolerance);
	}
	return Command(MCOMMAND_OPTIMIZE, op, &bc);
}

Bool Optimize::ApplyPhong(BaseObject* op)
{
	// An existing Phong tag is reused and only gets the new settings; a tag is made only when the
	// object has none.
	BaseTag* phong = op->GetTag(Tphong);
	if (!phong)
	{
		NewNode<BaseTag> made(BaseTag::Alloc(Tphong));
		if (!made)
			return false;
		made->SetName(String("Phong"));
		phong = made.release();
		InsertTagLast(op, phong);
	}
	phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, true);
	phong->GetDataInstance()->SetFloat(PHONGTAG_PHONG_ANGLE, parameters->phongAngle);
	if (parameters->option12372)
		return Command(MCOMMAND_PHONGTONORMALS, op, nullptr);
	return true;
}

Bool Optimize::RunNormalsCommand(BaseObject* op)
{
	return Command(MCOMMAND_ALIGNNORMALS, op, nullptr);
}

Bool Optimize::RefreshNormals(BaseObject* op)
{
	// An object without a Tnormal tag counts as success, and no command is run.
	return !op->GetTag(Tnormal) || Command(MCOMMAND_PHONGTONORMALS, op, nullptr);
}

Int32 Optimize::Run(BaseObject* root, Int32 aTotal)
{
	total = aTotal;
	ConsolePrintf("%s", KIRVO_LINE);
	ConsolePrintf("Optimizing");
	ConsolePrintf("%s", KIRVO_LINE);
	StatusSetText(GeLoadString(IDS_STATUS_OPTIMIZE));
	const Int32 code = Walk(root);
	StatusClear();
	return code;
}

Int32 Optimize::Walk(BaseObject* op)
{
	if (!op)
		return OPTIMIZE_FAILED;
	// The first non-zero code from a child stops the walk and is passed up unchanged.
	for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
	{
		// An update leaves protected subtrees as they are.
		if (parameters->runMode == 2 && child->GetTag(ID_UPDATE_TAG))
			continue;
		const Int32 code = Walk(child);
		if (code != 0)
			return code;
	}
	// Objects that are not polygon objects return 0 and are not counted in done.
	if (op->GetType() != Opolygon)
		return 0;
	const Int32 code = OptimizeObject(op);
	if (code != 0)
		return code;
	// Checked before the increment, so the first object and every tenth after it (done 0, 10, 20…)
	// update progress and can cancel the run.
	if (done % 10 == 0)
	{
		SetProgressPercent(done, total);
		if (IsImportCancelled())
			return KIRVO_RUN_CANCELLED;
	}
	++done;
	return 0;
}

Int32 Optimize::OptimizeObject(BaseObject* op)
{
	ConsolePrintf("----------------------------------------");
	ConsolePrintString(op->GetName());
	ConsolePrintf("Original:  Point / Polygon Number:   %d / %d", PolygonMesh::GetPointCount(op), PolygonMesh::GetPolygonCount(op));
	// Untriangulating runs before welding, and a failure in either step ends the whole pass with
	// OPTIMIZE_FAILED.
	if (parameters->optimize2)
	{
		BaseContainer bc;
		bc.SetBool(MDATA_UNTRIANGULATE_NGONS, parameters->option12512);
		bc.SetBool(MDATA_UNTRIANGULATE_ANGLE, parameters->option12511);
		bc.SetFloat(MDATA_UNTRIANGULATE_ANGLE_RAD, parameters->angleTolerance);
		if (!Command(MCOMMAND_UNTRIANGULATE, op, &bc))
			return OPTIMIZE_FAILED;
	}
	if (parameters->optimize && !WeldPoints(op, false))
		return OPTIMIZE_FAILED;
	ConsolePrintf("Optimized: Point / Polygon Number:   %d / %d", PolygonMesh::GetPointCount(op), PolygonMesh::GetPolygonCount(op));
	return 0;
}
