/*
 * Keeps one process-wide experiment pointer without owning it; a new Install replaces the former,
 * and null clears it.
 */
#include "Documents/IDocumentExperiment.h"

namespace {

IDocumentExperiment* g_experiment = nullptr;

} // namespace

void IDocumentExperiment::Install(IDocumentExperiment* experiment)
{
    g_experiment = experiment;
}

IDocumentExperiment* IDocumentExperiment::Installed()
{
    return g_experiment;
}
