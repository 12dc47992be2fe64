% Runs code, which must fail with the message given.
function check_error(code, message)
  try
    eval(code);
  catch e
    assert(strcmp(e.message, message), [code ': ' e.message]);
    return;
  end
  error('no error from %s', code);
