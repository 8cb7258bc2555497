// The browser build's test programs under node: the process's environment is the program's
// (emscripten gives a program a made-up one), so that the tests find VARNOK_SOURCE_DIR, HOME and
// the rest as on the desktop.
Module['preRun'] = (Module['preRun'] || []).concat([function() {
  for (var name in process.env) ENV[name] = process.env[name];
}]);
