% Calls f and asserts that it fails with the error identifier id.
function check_error_id(f, id)
  caught = error_of(f);
  assert(strcmp(caught, id), caught)
