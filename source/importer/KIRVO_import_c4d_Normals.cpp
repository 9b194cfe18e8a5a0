/*
 * Runs the normals command only when parameters->normals is set: 0 for a skip or success,
 * NORMALS_FAILED when the command fails.
 */
#include "KIRVO_import_c4d_Normals.h"

#include "KIRVO_import_c4d_Optimize.h"
#include "KIRVO_import_c4d_Parameters.h"

Int32 ApplyNormals(Parameters* parameters, Optimize* optimize, BaseObject* op)
{
	if (!parameters->normals)
		return 0;
	return optimize->RunNormalsCommand(op) ? 0 : NORMALS_FAILED;
}
