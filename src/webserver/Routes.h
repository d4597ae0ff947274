// The route table of the HTTP interface: which method and path a route takes,
// its argument counts with the rule for each position, and the data-source
// operation it calls.
#pragma once

#include "webserver/Abstractions.h"
#include "webserver/Pairs.h"
#include "webserver/Request.h"

// Matches a well-formed request to its route, checks its arguments and fills
// the answer: the data source's object, or the refusal pairs ("item" where
// the route names one, "success" false, "error") added to `answer`. A path
// that matches no route of its method answers "bad request". The query text
// goes to `params` (GET), the trimmed body to `body` (POST).
void RouteRequest(const TRequest& request, TParams& params, TBodyParams& body, IDataSource& source,
                  TJsonAnswer& answer);
