% Calls f and asserts that it fails with the error identifier id. The lib
% folders of the areas signal and sets link to this folder.
function check_error(f, id)
  caught = '';
  try
    f();
  catch err
    caught = err.identifier;
  end
  assert(strcmp(caught, id), caught)
