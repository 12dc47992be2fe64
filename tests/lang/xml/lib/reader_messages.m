function messages = reader_messages(name)
  % The messages of xmlread, SAX (read to its end) and xmlimport on the
  % file name, '' for a reader that reads it.
  messages = {'', '', ''};
  f = fopen(name, 'r');
  try
    d = xmlread(f);
    xmlrelease(d);
  catch err
    messages{1} = err.message;
  end
  fclose(f);
  f = fopen(name, 'r');
  s = saxnew(f);
  try
    e = saxnext(s);
    while ~strcmp(e.event, 'docEnd')
      e = saxnext(s);
    end
  catch err
    messages{2} = err.message;
  end
  saxrelease(s);
  fclose(f);
  f = fopen(name, 'r');
  try
    xmlimport(f);
  catch err
    messages{3} = err.message;
  end
  fclose(f);
endfunction
