// The normals step of the polygon builder.
#pragma once

#include "c4d.h"
#include "KIRVO_import_c4d_Codes.h"

class Optimize;
class Parameters;
class BaseObject;

// With setting 12304 on, aligns the object's normals (command 217); 10036 when that fails.
Int32 ApplyNormals(Parameters* parameters, Optimize* optimize, BaseObject* op);
