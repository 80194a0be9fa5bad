#pragma once
// Routes the updater's message boxes, shell opening and program starts through the services object.

void RouteUpdatePromptsThroughServices();
