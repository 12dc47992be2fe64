function message = message_of(f)
  % The message of the error that calling f raises, '' when none.
  message = '';
  try
    f();
  catch err
    message = err.message;
  end
endfunction
