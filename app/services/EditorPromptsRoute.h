#pragma once
// Routes the translation editor's message boxes and save dialog through the services object.

void RouteEditorPromptsThroughServices();
