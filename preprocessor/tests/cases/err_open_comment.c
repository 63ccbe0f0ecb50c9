/*
 * Includes a header whose comment never closes; the declaration after it shows where reading
 * resumes.
 */
#include "open_comment.h"
int after;
