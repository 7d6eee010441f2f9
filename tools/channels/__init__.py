"""The channel generator's parts: the declaration read into a model and
checked (model, parser, checks), a printer of templates with named holes
and the line breaking it uses (printer, layout), and the C++ made from
the model (cpp_names, cpp_records, cpp_host_api, cpp_record_table).
tools/generate_channels.py runs them."""
