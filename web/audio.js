// SDL's Web Audio backend calls these page helpers by name; Emscripten adds
// them by itself only for its own SDL port, so the build asks for them here.
mergeInto(LibraryManager.library, {
  cogmire_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  cogmire_audio_helpers: function() {},
});
