function id = error_of(f)
  % The identifier of the error that calling f raises, '' when none.
  id = '';
  try
    f();
  catch err
    id = err.identifier;
  end
endfunction
