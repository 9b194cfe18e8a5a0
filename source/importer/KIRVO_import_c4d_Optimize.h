// Mesh clean-up through the host's modeling commands: welding, Phong shading, the normals step and
// the optimisation pass over the import's tree.
#pragma once

#include "c4d.h"
#include "KIRVO_import_c4d_Codes.h"

class Parameters;
class BaseObject;

class Optimize
{
public:
	explicit Optimize(Parameters* parameters);

	// Command 227: fixed values (weld identical points, remove unused ones) or the user's settings.
	Bool WeldPoints(BaseObject* op, Bool fixedValues);
	// Phong tag with the angle of setting 12371, then command 255 when 12372 is on.
	Bool ApplyPhong(BaseObject* op);
	// Command 217.
	Bool RunNormalsCommand(BaseObject* op);
	// Command 255 on an object that has stored normals: they follow its current mesh and Phong tag.
	Bool RefreshNormals(BaseObject* op);

	Int32 Run(BaseObject* root, Int32 total);
	Int32 Walk(BaseObject* op);
	Int32 OptimizeObject(BaseObject* op);

	Parameters* parameters;
	Int32 total = 0;
	Int32 done = 0;

private:
	Bool Command(Int32 command, BaseObject* op, BaseContainer* bc);
};
