#pragma once
// Points the prompts of the translation editor and the updater at the services object.
void RouteUserPromptsThroughServices();
